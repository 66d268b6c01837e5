#!/usr/bin/env python3
"""The game's real window under Xvfb with a window manager: opened at --scale 2, resized wider and
taller than the picture, switched to fullscreen with F11 and back with Alt+Enter, resized to exactly
the picture's size and away from it. Each time a
photograph of the window (xwd) must show the game's own 640x480 screenshot scaled with its aspect
kept, centred, with black bars beside it and nothing cut off. A --scale that does not fit the screen
is said in one line on standard error, the only one there, and the largest scale that fits is taken.

Usage: window_test.py BUILD_FOLDER
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

PICTURE_W, PICTURE_H = 640, 480
SCREEN_W, SCREEN_H = 1600, 1024
TIME_LIMIT = 60  # seconds for any one state to be reached: a hang guard only

# The game starts a level on frame 20; the level banner stays unchanged for 60 frames, so the picture
# of frame 50 is the one the window keeps showing once the script takes the focus away.
SCRIPT = """20 key 2 down
22 key 2 up
50 shot {shot}
50 focus lost
3000 close
"""


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe):
    deadline = time.monotonic() + TIME_LIMIT
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def run(env, *command):
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=TIME_LIMIT)
    return result.stdout.strip() if result.returncode == 0 else None


def read_png_rgb(path):
    """The pixels of an 8-bit RGB or RGBA PNG without interlacing, as rows of (r, g, b)."""
    import zlib
    data = open(path, "rb").read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                fail(path + ": not an 8-bit RGB(A) PNG")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def read_xwd_rgb(path):
    """The pixels of a 24/32-bit TrueColor ZPixmap xwd file, as rows of (r, g, b)."""
    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, pixmap_format, width, height = header[0], header[2], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    red_mask, green_mask, blue_mask, colours = header[14], header[15], header[16], header[19]
    if pixmap_format != 2 or bits_per_pixel != 32:
        fail(path + ": not a 32-bit ZPixmap photograph")
    order = "<" if byte_order == 0 else ">"
    start = header_size + colours * 12

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return (value & mask) >> shift

    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        values = struct.unpack(order + "%dI" % width, line)
        rows.append([(channel(v, red_mask), channel(v, green_mask), channel(v, blue_mask)) for v in values])
    return rows


def fit_picture(window_w, window_h):
    """Where the picture belongs in the window: as large as fits with its aspect, centred."""
    if window_w * PICTURE_H <= window_h * PICTURE_W:
        w, h = window_w, int(window_w * PICTURE_H / PICTURE_W + 0.5)
    else:
        w, h = int(window_h * PICTURE_W / PICTURE_H + 0.5), window_h
    return (window_w - w) // 2, (window_h - h) // 2, w, h


def check_photograph(name, photo, reference):
    """Bars black, picture edges reached, and the picture the reference scaled into its place: the
    problems found, none when the photograph is right."""
    height, width = len(photo), len(photo[0])
    x0, y0, w, h = fit_picture(width, height)
    problems = []

    def dark(p):
        return max(p) <= 8

    # Everything outside the picture (one pixel of rounding aside) is black.
    lit = sum(1 for y in range(height) for x in range(width)
              if (x < x0 - 1 or x > x0 + w or y < y0 - 1 or y > y0 + h) and not dark(photo[y][x]))
    if lit:
        problems.append("%d lit pixels in the black bars" % lit)

    # The picture reaches its place's edges: its outer cells are walls and panels, never black.
    edges = {
        "left": [photo[y][x0 + 1] for y in range(y0 + 2, y0 + h - 2)],
        "right": [photo[y][x0 + w - 2] for y in range(y0 + 2, y0 + h - 2)],
        "top": [photo[y0 + 1][x] for x in range(x0 + 2, x0 + w - 2)],
        "bottom": [photo[y0 + h - 2][x] for x in range(x0 + 2, x0 + w - 2)],
    }
    for side, pixels in edges.items():
        share = sum(1 for p in pixels if not dark(p)) / len(pixels)
        if share < 0.9:
            problems.append("the picture's %s edge is %.0f%% black" % (side, 100 * (1 - share)))

    # Each picture pixel lies where the scale puts it: sampled at picture pixel centres, the
    # photograph matches the game's own screenshot (smoothing of uneven scales aside).
    total, count = 0, 0
    for py in range(0, PICTURE_H, 3):
        wy = y0 + int((py + 0.5) * h / PICTURE_H)
        for px in range(0, PICTURE_W, 3):
            wx = x0 + int((px + 0.5) * w / PICTURE_W)
            a, b = photo[wy][wx], reference[py][px]
            total += abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2])
            count += 3
    difference = total / count
    if difference > 12:
        problems.append("differs from the screenshot by %.1f per channel on average" % difference)
    print("%s: window %dx%d, picture at (%d, %d) %dx%d, average difference %.1f"
          % (name, width, height, x0, y0, w, h, difference))
    return problems


def main():
    if len(sys.argv) != 2:
        fail("usage: window_test.py BUILD_FOLDER")
    game = os.path.abspath(os.path.join(sys.argv[1], "zorvik"))
    for tool in ("Xvfb", "openbox", "xdotool", "xwininfo", "xwd"):
        if shutil.which(tool) is None:
            fail(tool + " is missing; scripts/deps.sh --tests installs it")
    work = tempfile.mkdtemp(prefix="zorvik-window-test.")
    processes = []
    try:
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 "%dx%dx24" % (SCREEN_W, SCREEN_H), "-nolisten", "tcp"],
                                pass_fds=[write_fd], stderr=subprocess.DEVNULL)
        processes.append(xvfb)
        os.close(write_fd)
        display = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not display.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    fail("Xvfb did not start")
                display += chunk
        env = {k: v for k, v in os.environ.items() if k not in ("KVN_HEADLESS", "WAYLAND_DISPLAY")}
        env["DISPLAY"] = ":" + display.decode().strip()
        processes.append(subprocess.Popen(["openbox", "--sm-disable"], env=env,
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_for("the window manager",
                 lambda: "window id" in (run(env, "xprop", "-root", "_NET_SUPPORTING_WM_CHECK") or ""))

        shot = os.path.join(work, "shot.png")
        script = os.path.join(work, "script.txt")
        with open(script, "w") as f:
            f.write(SCRIPT.format(shot=shot))
        game_env = dict(env, KVN_SCRIPT=script, ZORVIK_HISCORE_HOST="127.0.0.1", ZORVIK_HISCORE_PORT="9",
                        XDG_DATA_HOME=os.path.join(work, "data"))
        log = open(os.path.join(work, "game.log"), "w")
        player = subprocess.Popen([game, "--scale", "2"], env=game_env, cwd=work, stdout=log, stderr=log)
        processes.append(player)

        window = wait_for("the game's window",
                          lambda: (run(env, "xdotool", "search", "--name", "^AORB09_Zorvik") or "").split("\n")[0])
        wait_for("the pause", lambda: "<pause>" in (run(env, "xdotool", "getwindowname", window) or ""))
        wait_for("the screenshot", lambda: os.path.exists(shot) and open(shot, "rb").read().endswith(b"IEND\xaeB`\x82"))
        reference = read_png_rgb(shot)

        def size():
            info = run(env, "xwininfo", "-id", window) or ""
            values = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
            return int(values.get("Width", 0)), int(values.get("Height", 0))

        def photograph(name, expected_size):
            wait_for("a window of %dx%d" % expected_size, lambda: size() == expected_size)
            # The paused game shows its picture again on the size change: photograph until the
            # window shows it, and fail with what the last photograph got wrong.
            path = os.path.join(work, name + ".xwd")
            problems = []

            def shows_picture():
                if run(env, "xwd", "-silent", "-id", window, "-out", path) is None:
                    fail("xwd could not photograph the window")
                problems[:] = check_photograph(name, read_xwd_rgb(path), reference)
                return not problems

            deadline = time.monotonic() + TIME_LIMIT
            while not shows_picture():
                if time.monotonic() > deadline:
                    fail(name + ": " + "; ".join(problems))
                time.sleep(0.1)

        photograph("scale 2", (2 * PICTURE_W, 2 * PICTURE_H))
        run(env, "xdotool", "windowsize", window, "1000", "500")
        photograph("wide", (1000, 500))
        run(env, "xdotool", "windowsize", window, "500", "900")
        photograph("tall", (500, 900))
        run(env, "xdotool", "windowactivate", "--sync", window)
        run(env, "xdotool", "key", "--clearmodifiers", "F11")
        photograph("fullscreen", (SCREEN_W, SCREEN_H))
        run(env, "xdotool", "key", "--clearmodifiers", "alt+Return")
        photograph("back from fullscreen", (500, 900))
        # Exactly the picture's size, where a running game draws straight into the window, and away
        # from it again: the paused game keeps showing its last frame.
        run(env, "xdotool", "windowsize", window, str(PICTURE_W), str(PICTURE_H))
        photograph("picture size", (PICTURE_W, PICTURE_H))
        run(env, "xdotool", "windowsize", window, "1000", "500")
        photograph("wide after picture size", (1000, 500))

        player.send_signal(signal.SIGTERM)
        try:
            status = player.wait(timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            fail("the game did not end on SIGTERM")
        if status != 0:
            log.flush()
            print(open(os.path.join(work, "game.log")).read(), file=sys.stderr)
            fail("the game ended with status %d" % status)
        log.flush()
        if "does not fit" in open(os.path.join(work, "game.log")).read():
            fail("scale 2 fits a %dx%d screen, yet the game said it does not" % (SCREEN_W, SCREEN_H))

        # Scale 3 (1920x1440) fits no part of this screen: the game says so and opens at scale 2. That
        # is all its standard error holds: what the sound library says without a sound card goes to
        # the log.
        with open(script, "w") as f:
            f.write("5 close\n")
        third = subprocess.run([game, "--scale", "3"], env=game_env, cwd=work, capture_output=True, text=True,
                               timeout=TIME_LIMIT)
        lines = third.stderr.splitlines()
        if third.returncode != 0 or len(lines) != 1 or \
                not re.fullmatch(r"scale 3 does not fit a \d+x\d+ screen; using 2", lines[0]):
            fail("--scale 3 on a %dx%d screen: status %d, standard error %r"
                 % (SCREEN_W, SCREEN_H, third.returncode, third.stderr))
        print(lines[0])
        print("all window checks passed")
    finally:
        for process in reversed(processes):
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
