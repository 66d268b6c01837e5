#!/usr/bin/env bash
# Zorvik's frames beside LÖVE's drawing the same screens, in one Xvfb with Mesa's software renderer:
# the title screen's text lines, and a play frame (the 20x15 maze, 32 bones, 32 penguins, the dog and
# the HUD) from the game's own media. The runs alternate between the two programs. For each it prints
# processor time per frame (user + system of the whole process from /proc, after 30 warm-up frames),
# frame deadline error at 30 frames per second (p50, p99, max, real clock), anonymous resident memory
# at the 60th frame, and start (wall) to the first frame shown, to the first picture and to the
# screen's first frame, with the ratios Zorvik / LÖVE. The first frame shown is the first one swapped
# in, whatever it holds (the game's is the cleared frame of its window's creation). The first picture
# is the first frame shown that is not all of one colour (bench_first_picture, preloaded, looks at each
# frame before it is swapped in): the game's logo, LÖVE's screen. The screen's first frame is the first frame of the screen measured: the game reaches it
# after its own start-up frames (logo, "CONTACTING HISCORE SERVER", the hiscore tables).
# Zorvik's side is bench_peer_frame: the game's own start-up and screen code, timed per frame. As a
# cross-check, the built game itself shows the title under a KVN_SCRIPT that closes it after 60 and
# after FRAMES frames: the difference of the two runs' processor time is its cost per title frame.
# The floor under both is bench_gl_floor, run beside the title: the runtime's platform layer alone
# (SDL, the X server, the OpenGL driver, the 640x480 picture) showing cleared frames; what it costs,
# no program on this machine's software renderer can do without. The second floor, bench_ideal_frame,
# run beside both screens, draws the same picture with SDL and OpenGL alone, from one atlas texture in
# one draw a frame: the least this driver can spend on that picture.
# OpenGL calls a frame (total, state reads, state changes, draws) are counted by bench_gl_calls,
# preloaded beside bench_first_picture, from the 60th frame shown to the last.
# Installs love and xvfb from Debian when missing.
# Usage: bench/peer_frame.sh [BUILD_DIR] [FRAMES] [ROUNDS]
set -euo pipefail
export LC_ALL=C
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${2:-330}
rounds=${3:-3}
helper="$build/bench/bench_peer_frame"
floor="$build/bench/bench_gl_floor"
ideal="$build/bench/bench_ideal_frame"
picture="$build/bench/libbench_first_picture.so"
calls="$build/bench/libbench_gl_calls.so"
media="$build/Media"
[[ -x "$helper" && -x "$floor" && -x "$ideal" && -f "$picture" && -f "$calls" && -x "$build/zorvik" && -d "$media" ]] || {
  echo "missing $helper, $floor, $ideal, $picture, $calls, $build/zorvik or $media:" \
    "build bench_peer_frame, bench_gl_floor, bench_ideal_frame, bench_first_picture, bench_gl_calls and zorvik" >&2
  exit 1
}
[[ "$frames" =~ ^[0-9]+$ && "$frames" -gt 60 && "$frames" -le 100000 ]] || { echo "FRAMES: 61 to 100000" >&2; exit 1; }
[[ "$rounds" =~ ^[0-9]+$ && "$rounds" -ge 1 && "$rounds" -le 100 ]] || { echo "ROUNDS: 1 to 100" >&2; exit 1; }

missing=()
command -v love >/dev/null || missing+=(love)
command -v Xvfb >/dev/null || missing+=(xvfb)
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" ||
    { $sudo apt-get update && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; }
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The programs keep their files (the game's hiscore table) in a home of their own; the renderer's
# shader cache stays where it was, so that no run compiles what an earlier one already did.
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" TMPDIR="$work/home"
mkdir -p "$HOME"

# ---- LÖVE's scenes: one folder each, the game's media copied in, the shared part first ----------
common_lua='-- Written by bench/peer_frame.sh: what the game draws, at 30 frames per second, timed as the
-- game times its frames (sleep to the deadline, the same rule for late frames).
local FRAMES, TICKS_PER_SECOND = '"$frames, $(getconf CLK_TCK)"'
local WARM_UP, MEMORY_FRAME = 30, 60
local f = 1 / 30
local media = {}

local function processTicks()
  local file = io.open("/proc/self/stat")
  local text = file:read("*a")
  file:close()
  local fields = {}
  for field in text:match("%) (.*)"):gmatch("%S+") do fields[#fields + 1] = field end
  return tonumber(fields[12]), tonumber(fields[13])
end

local function rssAnonKb()
  local file = io.open("/proc/self/status")
  local kb = file:read("*a"):match("RssAnon:%s*(%d+)")
  file:close()
  return kb
end

-- Everything the game loads at start: the font picture, the splash, the map, tiles, figures, sounds.
local function loadMedia()
  love.graphics.setDefaultFilter("nearest", "nearest")
  media.font = love.graphics.newImage("font16.png")
  media.splash = love.graphics.newImage("briskwell.png")
  media.map = love.image.newImageData("osric/map.png")
  media.tiles = love.graphics.newImage("osric/bkg.png")
  media.dog = love.graphics.newImage("osric/Doggy.png")
  media.bone = love.graphics.newImage("osric/Bone.png")
  media.penguin = love.graphics.newImage("osric/Penguin.png")
  media.fish = love.graphics.newImage("osric/Fish.png")
  media.sounds = {}
  for _, name in ipairs({"woof1.wav", "woof2.wav", "woof3.wav", "woof4.wav", "woof5.wav", "Penguin.wav"}) do
    media.sounds[#media.sounds + 1] = love.audio.newSource(name, "static")
  end
  media.glyphs = {}
  local w, h = media.font:getDimensions()
  for c = 0, 127 do
    media.glyphs[c] = love.graphics.newQuad((c % 16) * 16, math.floor(c / 16) * 16, 16, 16, w, h)
  end
end

local function printText(text, x, y)
  for i = 1, #text do
    love.graphics.draw(media.font, media.glyphs[text:byte(i) % 128], x + 16 * (i - 1), y)
  end
end

local function printCentred(text, y) printText(text, 320 - 8 * #text, y) end

local function printRight(text, right, y) printText(text, right - 16 * #text, y) end

local function halfRed(x0, y0, x1, y1)
  love.graphics.setColor(1, 0, 0, 0.5)
  love.graphics.rectangle("fill", x0, y0, x1 - x0, y1 - y0)
  love.graphics.setColor(1, 1, 1, 1)
end
'
run_lua='
function love.run()
  loadMedia()
  setUpScene()
  local timer = love.timer
  local deadline = timer.getTime() + f
  local frame = 0
  local errors = {}
  local user0, system0
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    drawScene(frame)
    love.graphics.present()
    local now = timer.getTime()
    if deadline - now > 0 then
      timer.sleep(deadline - now)
      now = timer.getTime()
    end
    local late = math.abs(now - deadline) * 1000
    if now <= deadline + f then
      deadline = deadline + f
    elseif now <= deadline + 2 * f then
      deadline = deadline + 2 * f
    else
      deadline = now + f
    end
    if frame == 0 then io.write("first-frame\n") end
    if frame == MEMORY_FRAME then io.write("rss-anon-kb ", rssAnonKb(), "\n") end
    if frame == WARM_UP - 1 then user0, system0 = processTicks() end
    if frame >= WARM_UP then errors[#errors + 1] = string.format("%.3f", late) end
    io.flush()
    frame = frame + 1
    if frame == FRAMES then
      local user1, system1 = processTicks()
      io.write(string.format("cpu-seconds %d %.3f %.3f\n", FRAMES - WARM_UP, (user1 - user0) / TICKS_PER_SECOND, (system1 - system0) / TICKS_PER_SECOND))
      io.write("deadline-errors-ms ", table.concat(errors, " "), "\n")
      io.flush()
      return 0
    end
  end
end
'
title_lua='
local lines = {
  {"BRISKWELL", 0}, {"ORB #09", 16}, {"ZORVIK", 48}, {"GRAPHICS: OSRIC QUILLAN", 80},
  {"MARIT DOVRE as the voice of the PENGUINS", 96}, {"COLLECT ALL BONES", 336},
  {"AVOID PENGUINS THROWING YOU", 352}, {"USE FISH TO DISTRACT PENGUINS", 368},
  {"[W]/[A]/[S]/[D] UP/LEFT/DOWN/RIGHT", 400}, {"[SPACE] DROP FISH", 416}, {"[1] START", 448},
}

function setUpScene() end

function drawScene()
  love.graphics.setColor(0, 0, 0, 1)
  love.graphics.rectangle("fill", 0, 0, 640, 480)
  love.graphics.setColor(1, 1, 1, 1)
  for _, line in ipairs(lines) do printCentred(line[1], line[2]) end
  printText("HISCORE(LOCAL)", 16, 128)
  printText("HISCORE(GLOBAL)", 336, 128)
  for i = 0, 9 do
    local y = (8 - i) * 16 + 176
    printText("BRISKWELL", 16, y)
    printRight(tostring(1000 * (i + 1)), 304, y)
    printText("----------", 336, y)
    printRight("0", 624, y)
  end
  printText("[5] SOUND", 496, 432)
  printText("[0] PAUSE", 496, 448)
  printText("[1] QUIT ", 496, 464)
end
'
play_lua='
local field, floor = nil, {}
local penguins, bones = {}, {}
local dog = {x = 0, y = 0, dx = 1, dy = 0, frame = 0}
local tileRegion = {[0] = {0, 32}, {32, 32}, {0, 0}}
local quads = {}

local function sheetQuad(image, left, top, size)
  local key = tostring(image) .. left .. "," .. top .. "," .. size
  if not quads[key] then quads[key] = love.graphics.newQuad(left, top, size, size, image:getDimensions()) end
  return quads[key]
end

-- The play field drawn once from the map picture (red floor, green and blue walls), as the game does.
function setUpScene()
  field = love.graphics.newCanvas(640, 480)
  love.graphics.setCanvas(field)
  for y = 0, 14 do
    for x = 0, 19 do
      local r, g, b = media.map:getPixel(x, y)
      local kind = (g == 1 and r == 0 and b == 0) and 1 or (b == 1 and r == 0 and g == 0) and 2 or 0
      if kind == 0 then floor[#floor + 1] = {x, y} end
      local region = tileRegion[kind]
      love.graphics.draw(media.tiles, sheetQuad(media.tiles, region[1], region[2], 32), 32 * x, 32 * y)
    end
  end
  love.graphics.setCanvas()
  love.math.setRandomSeed(9)
  for i = 1, 32 do
    local cell = floor[love.math.random(#floor)]
    penguins[i] = {x = 32 * cell[1], y = 32 * cell[2], dx = love.math.random(3) - 2, dy = 0, frame = 0}
    local bone = floor[love.math.random(#floor)]
    bones[i] = {32 * bone[1], 32 * bone[2]}
  end
  local start = floor[1]
  dog.x, dog.y = 32 * start[1], 32 * start[2]
end

local function figure(image, direction, frame, x, y)
  love.graphics.draw(image, sheetQuad(image, 32 * frame, 32 * direction, 32), x, y)
end

function drawScene(frame)
  love.graphics.draw(field, 0, 0)
  for _, p in ipairs(penguins) do
    p.x = (p.x + p.dx) % 608
    p.frame = math.floor(frame / 4) % 4
    figure(media.penguin, 0, p.frame, p.x, p.y)
  end
  for _, b in ipairs(bones) do love.graphics.draw(media.bone, b[1] + 8, b[2] + 8) end
  halfRed(240, 24, 400, 56)
  for k = 1, 3 do love.graphics.draw(media.fish, 320 - 48 + 32 * (k - 1), 24, 0, 2, 2) end
  printText("SCORE 0", 320 - 8 * 7, 8)
  printText("LIVES", 280, 424)
  halfRed(256, 440, 384, 472)
  dog.frame = math.floor(frame / 4) % 6
  figure(media.dog, 0, dog.frame, 288, 440)
  figure(media.dog, 0, dog.frame, 320, 440)
  dog.x = (dog.x + 1) % 608
  figure(media.dog, 0, dog.frame, dog.x, dog.y)
  printText(".", 624, 0)
end
'
for scene in title play; do
  mkdir -p "$work/love-$scene"
  cp -r "$media/font16.png" "$media/briskwell.png" "$media/osric" "$media"/*.wav "$work/love-$scene/"
  printf 'function love.conf(t)\n  t.window.title = "peer %s"\n  t.window.width = 640\n  t.window.height = 480\n  t.window.vsync = 0\nend\n' \
    "$scene" >"$work/love-$scene/conf.lua"
  scene_lua=title_lua
  [[ $scene == play ]] && scene_lua=play_lua
  printf '%s\n%s\n%s\n' "$common_lua" "${!scene_lua}" "$run_lua" >"$work/love-$scene/main.lua"
done

# ---- One X server for every run ------------------------------------------------------------------
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 1 100); do
  display=$(head -n 1 "$work/display")
  [[ -n $display ]] && break
  sleep 0.1
done
[[ -n $display ]] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

limit=$((frames / 30 + 60))  # seconds: a hang guard
# Runs one program, stamping the wall time of its first-frame line; its other lines go to the result.
run_one() {
  local program=$1 scene=$2 out=$3 line started first="" shown
  rm -f "$work/picture.txt" "$work/calls.txt"
  started=$EPOCHREALTIME
  while IFS= read -r line; do
    if [[ $line == first-frame ]]; then
      first=$EPOCHREALTIME
    else
      printf '%s\n' "$line" >>"$out"
    fi
  done < <(export LD_PRELOAD="$picture $calls" PEER_FRAME_PICTURE_FILE="$work/picture.txt" \
             PEER_FRAME_GL_CALLS_FILE="$work/calls.txt"
           if [[ $program == zorvik ]]; then
             cd "$build/bench" && exec timeout "$limit" "$helper" "$scene" "$frames" 2>>"$work/stderr.log"
           elif [[ $program == ideal ]]; then
             cd "$build/bench" && exec timeout "$limit" "$ideal" "$scene" "$frames" 2>>"$work/stderr.log"
           elif [[ $program == floor ]]; then
             exec timeout "$limit" "$floor" "$frames" 2>>"$work/stderr.log"
           else
             exec timeout "$limit" love "$work/love-$scene" 2>>"$work/stderr.log"
           fi)
  [[ -n $first ]] || { echo "$program $scene: no first frame; its errors:" >&2; tail -n 20 "$work/stderr.log" >&2; exit 1; }
  echo "start-ms $(awk -v a="$started" -v b="$first" 'BEGIN { printf "%.1f", (b - a) * 1000 }')" >>"$out"
  shown=$(awk '$1 == "first-frame" { print $2 }' "$work/picture.txt" 2>/dev/null)
  [[ -n $shown ]] || { echo "$program $scene: no frame shown" >&2; exit 1; }
  echo "shown-ms $(awk -v a="$started" -v b="$shown" 'BEGIN { printf "%.1f", (b - a) * 1000 }')" >>"$out"
  if [[ $program != floor ]]; then  # the floor shows cleared frames only
    shown=$(awk '$1 == "first-picture" { print $2 }' "$work/picture.txt" 2>/dev/null)
    [[ -n $shown ]] || { echo "$program $scene: no picture shown" >&2; exit 1; }
    echo "picture-ms $(awk -v a="$started" -v b="$shown" 'BEGIN { printf "%.1f", (b - a) * 1000 }')" >>"$out"
  fi
  [[ -f "$work/calls.txt" ]] && sed 's/^/gl-calls /' "$work/calls.txt" >>"$out"
  grep -q '^deadline-errors-ms' "$out" || { echo "$program $scene ended early" >&2; tail -n 20 "$work/stderr.log" >&2; exit 1; }
}

# User and system seconds of one run of the built game that its script closes at the frame given.
game_run() {
  printf '%d close\n' "$1" >"$work/close.txt"
  (
    cd "$HOME" && ZORVIK_HISCORE_HOST=127.0.0.1 ZORVIK_HISCORE_PORT=9 KVN_SCRIPT="$work/close.txt" \
      timeout "$limit" "$build/zorvik" >/dev/null 2>>"$work/stderr.log"
    times
  ) | awk 'END { gsub(/s/, ""); split($1, u, "m"); split($2, s, "m"); printf "%.3f %.3f\n", u[1] * 60 + u[2], s[1] * 60 + s[2] }'
}

# The built game's processor time per title frame: a long run less a short one.
game_title() {
  local out=$1 short long
  short=$(game_run 60)
  long=$(game_run "$frames")
  echo "game-cpu $((frames - 60)) $short $long" >>"$out"
}

echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg); busiest processes:"
ps -eo pcpu=,comm= --sort=-pcpu | head -n 5
echo "love: $(love --version 2>/dev/null | head -n 1); $frames frames a run at 30 per second, $rounds rounds, display :$display"
mkdir -p "$work/results"
for round in $(seq 1 "$rounds"); do
  for scene in title play; do
    # Alternate which program goes first, so that neither always meets a warmer machine.
    order=(zorvik love ideal)
    [[ $scene == title ]] && order+=(floor)
    (( round % 2 == 0 )) && order=($(printf '%s\n' "${order[@]}" | tac))
    for program in "${order[@]}"; do run_one "$program" "$scene" "$work/results/$program-$scene-$round.txt"; done
  done
  game_title "$work/results/game-title-$round.txt"
done
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"

# ---- Figures: processor time summed over the rounds, deadline errors pooled, memory and start median --
summary() {
  local program=$1 scene=$2
  cat "$work/results/$program-$scene-"*.txt | awk '
    function median(list, n,   sorted, i, j, t) {
      for (i = 1; i <= n; i++) sorted[i] = list[i]
      for (i = 2; i <= n; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
      return sorted[int((n + 1) / 2)]
    }
    $1 == "cpu-seconds" { frames += $2; user += $3; sys += $4 }
    $1 == "rss-anon-kb" { rss[++nrss] = $2 }
    $1 == "start-ms" { start[++nstart] = $2 }
    $1 == "shown-ms" { shown[++nshown] = $2 }
    $1 == "picture-ms" { picture[++npicture] = $2 }
    $1 == "gl-calls" { callFrames += $3; total += $5; gets += $7; states += $9; draws += $11 }
    $1 == "deadline-errors-ms" { for (i = 2; i <= NF; i++) print $i > "/dev/stderr" }
    END { printf "%.3f %.3f %.3f %.1f %.1f %.1f %.1f\n", 1000 * (user + sys) / frames, 1000 * user / frames,
          1000 * sys / frames, median(rss, nrss) / 1024, median(start, nstart), median(shown, nshown),
          npicture ? median(picture, npicture) : 0
          if (callFrames > 0) printf "%.1f %.1f %.1f %.1f\n", total / callFrames, gets / callFrames, states / callFrames,
                                     draws / callFrames > "'"$work/calls-summary.txt"'"
          else print "- - - -" > "'"$work/calls-summary.txt"'" }' 2>"$work/errors.txt"
  sort -g "$work/errors.txt" | awk '{ e[NR] = $1 } END {
    i50 = int(0.5 * NR + 0.999999); i99 = int(0.99 * NR + 0.999999)
    printf "%.3f %.3f %.3f\n", e[i50], e[i99], e[NR] }'
  cat "$work/calls-summary.txt"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
for scene in title play; do
  { read -r zc zu zs zm zt zf zp; read -r z50 z99 zmax; read -r zgl zget zstate zdraw; } < <(summary zorvik "$scene")
  { read -r lc lu ls lm lt lf lp; read -r l50 l99 lmax; read -r lgl lget lstate ldraw; } < <(summary love "$scene")
  echo
  echo "== $scene"
  printf '%-40s %12s %13s %11s\n' figure Zorvik LÖVE "Z / LÖVE"  # Ö takes two bytes
  printf '%-40s %12s %12s %10s\n' "processor ms a frame (user+system)" "$zc" "$lc" "$(ratio "$zc" "$lc")"
  printf '%-40s %12s %12s %10s\n' "  user ms a frame" "$zu" "$lu" "$(ratio "$zu" "$lu")"
  printf '%-40s %12s %12s %10s\n' "  system ms a frame" "$zs" "$ls" "$(ratio "$zs" "$ls")"
  printf '%-40s %12s %12s %10s\n' "deadline error p50 ms" "$z50" "$l50" "$(ratio "$z50" "$l50")"
  printf '%-40s %12s %12s %10s\n' "deadline error p99 ms" "$z99" "$l99" "$(ratio "$z99" "$l99")"
  printf '%-40s %12s %12s %10s\n' "deadline error max ms" "$zmax" "$lmax" "$(ratio "$zmax" "$lmax")"
  printf '%-40s %12s %12s %10s\n' "anonymous resident MB at frame 60" "$zm" "$lm" "$(ratio "$zm" "$lm")"
  printf '%-40s %12s %12s %10s\n' "OpenGL calls a frame" "$zgl" "$lgl" "$(ratio "$zgl" "$lgl")"
  printf '%-40s %12s %12s %10s\n' "  state reads (glGet*, glIsEnabled...)" "$zget" "$lget" "$(ratio "$zget" "$lget")"
  printf '%-40s %12s %12s %10s\n' "  state changes" "$zstate" "$lstate" "$(ratio "$zstate" "$lstate")"
  printf '%-40s %12s %12s %10s\n' "  draws (arrays, clears, blits)" "$zdraw" "$ldraw" "$(ratio "$zdraw" "$ldraw")"
  printf '%-40s %12s %12s %10s\n' "start to first frame shown ms (wall)" "$zf" "$lf" "$(ratio "$zf" "$lf")"
  printf '%-40s %12s %12s %10s\n' "start to first picture ms" "$zp" "$lp" "$(ratio "$zp" "$lp")"
  printf '%-40s %12s %12s %10s\n' "start to the screen's first frame ms" "$zt" "$lt" "$(ratio "$zt" "$lt")"
  if [[ $scene == title ]]; then
    game=$(cat "$work/results/game-title-"*.txt | awk '{ frames += $2; cpu += $5 + $6 - $3 - $4 } END { printf "%.3f", 1000 * cpu / frames }')
    printf '%-40s %12s %12s %10s\n' "processor ms a frame, built game" "$game" "$lc" "$(ratio "$game" "$lc")"
    { read -r fc fu fs fm _ ff _; read -r _; read -r _; } < <(summary floor title)
    printf '%-40s %12s %12s %10s\n' "floor (platform alone): processor ms" "$fc" "$lc" "$(ratio "$fc" "$lc")"
    printf '%-40s %12s %12s %10s\n' "floor: anonymous resident MB" "$fm" "$lm" "$(ratio "$fm" "$lm")"
    printf '%-40s %12s %12s %10s\n' "floor: start to first frame shown ms" "$ff" "$lf" "$(ratio "$ff" "$lf")"
  fi
  { read -r ic _; read -r _; read -r igl _ istate idraw; } < <(summary ideal "$scene")
  printf '%-40s %12s %12s %10s\n' "ideal frame: processor ms" "$ic" "$lc" "$(ratio "$ic" "$lc")"
  printf '%-40s %12s %12s %10s\n' "ideal frame: OpenGL calls, states, draws" "$igl/$istate/$idraw" "" ""
  printf '%-40s %12s\n' "Zorvik / ideal: processor ms" "$(ratio "$zc" "$ic")"
done
