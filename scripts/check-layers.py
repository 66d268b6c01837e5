#!/usr/bin/env python3
# Keeps the runtime's layers as built: a folder of runtime/ includes headers only of folders below it
# (or of itself), the window system's and the operating system's headers stay in the folders that own
# them, and OpenGL is reached from the 2D graphics through one seam only. Prints every violation as
# file:line and the rule broken; exits 1 when there is any. It also keeps the front doors: each folder's
# runtime/<folder>/<folder>.h declares what a program calls and includes only lower folders' front
# doors and standard headers, the game includes only front doors, and a front door, compiled on its
# own, reaches no OpenGL, SDL, operating-system or platform-layer header.
import os
import pathlib
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# The ranks, bottom up. files sits below image, gfx and audio: they find their images, sounds and
# music through its file locator. image (the picture decoders and writer, on plain bytes) sits below
# gfx, which uploads what it decodes, and holds no OpenGL, so that its fuzz targets link it alone.
RANKS = {
    "platform": 0,
    "base": 1,
    "values": 2,
    "files": 3,
    "image": 4,
    "gfx": 5, "input": 5, "audio": 5, "net": 5, "pathfind": 5,
    "app": 6,
}

# Includes between two folders of the same rank, each with its reason: (from, to): reason.
SIDEWAYS_ALLOWED = {}

# The operating system's own headers, POSIX and Win32 (Windows' names in any letter case, as its
# file system takes them). The standard C and C++ headers are not among them.
OS_HEADERS = re.compile(
    r"(unistd|fcntl|dirent|netdb|poll|signal|csignal|malloc|pwd|grp|dlfcn|sched|ifaddrs|termios|pthread|spawn"
    r"|semaphore|syslog|utime)\.h$|csignal$|(sys|netinet|arpa|net|linux)/"
    r"|(?i:(windows|winsock2?|ws2tcpip|ws2def|iphlpapi|shlobj|shellapi|knownfolders|objbase|io|direct|process"
    r"|mmsystem|win[a-z]*|[a-z]*api)\.h$)")

# System headers by the folders allowed to include them: SDL and the operating system only in the
# platform layer; OpenGL in the platform layer (the GL lookup, reading the picture back) and in gfx,
# where only the seam may include it (GL_SEAM below).
GL_HEADERS = re.compile(r"(GL|GLES\d*|EGL)/")
SYSTEM_HEADERS = [
    (re.compile(r"SDL2?[/.]"), {"platform"}, "SDL headers belong to runtime/platform only"),
    (GL_HEADERS, {"platform", "gfx"}, "OpenGL headers belong to runtime/gfx and runtime/platform only"),
    (OS_HEADERS, {"platform"}, "operating-system headers belong to runtime/platform only"),
]

# The one pair of gfx files that talks to OpenGL. Its entry points draw the queued triangles before any
# state change, draw or read, and give a given-up texture its texels back before it is used, so that
# no other file keeps either rule by hand: outside the seam no gfx file includes an OpenGL header or
# the platform's table of OpenGL entry points, or calls OpenGL, and no runtime file draws the queue or
# restores a texture itself.
GL_SEAM = {"runtime/gfx/gl_device.h", "runtime/gfx/gl_device.cpp"}
GL_TABLE = re.compile(r'^\s*#\s*include\s+"runtime/platform/gl_functions\.h"')
GL_CALL = re.compile(r"(?<![\w.>:])gl[A-Z]\w*\s*\(")
SEAM_ONLY_CALLS = [
    (re.compile(r"\bFlushDraws\(\)"), "FlushDraws() belongs to the OpenGL seam (runtime/gfx/gl_device.*)"),
    (re.compile(r"\bRestoreTexture\("), "RestoreTexture( belongs to the OpenGL seam (runtime/gfx/gl_device.*)"),
]
# The declaration and the definition of a seam-only function, which are not calls.
SEAM_ONLY_DECLARATION = re.compile(r"^\s*(void|bool)\s+(FlushDraws|RestoreTexture)\(")
STRING_OR_COMMENT = re.compile(r'"(?:[^"\\]|\\.)*"|//.*$')

QUOTED = re.compile(r'^\s*#\s*include\s+"runtime/([^/"]+)/')
ANGLED = re.compile(r"^\s*#\s*include\s+<([^>]+)>")
INCLUDE = re.compile(r'^\s*#\s*include\s+(["<])([^">]+)[">]')

# The header a program on the runtime includes for all of it.
UMBRELLA = "runtime/kelvane.h"

# The public header of each folder but the platform layer, which no program sees.
FRONT_DOORS = {folder: f"runtime/{folder}/{folder}.h" for folder in RANKS if folder != "platform"}
FRONT_DOOR = re.compile(r"runtime/([^/]+)/\1\.h$")
# What a front door may reach through its includes, as the compiler resolves them: nothing of the
# platform layer, OpenGL or SDL at any depth, and no operating-system header included by a file of
# the project (the standard library's own headers include some; that is theirs).
PLATFORM_FILE = re.compile(r"(^|/)runtime/platform/")
SDL_HEADERS = re.compile(r"(^|/)SDL2?/|(^|/)SDL[_.]\w*\.h$")
GL_ANYWHERE = re.compile(r"(^|/)(GL|GLES\d*|EGL|KHR)/")


def violations(root):
    runtime = root / "runtime"
    for path in sorted(runtime.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        folder = path.relative_to(runtime).parts[0]
        where = path.relative_to(root)
        if where.as_posix() == UMBRELLA:
            continue
        if folder not in RANKS:
            yield f"{where}:1: runtime/{folder} has no rank in scripts/check-layers.py"
            continue
        posix = where.as_posix()
        in_seam = posix in GL_SEAM
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            if not in_seam:
                code = STRING_OR_COMMENT.sub("", line)
                if not SEAM_ONLY_DECLARATION.match(code):
                    for pattern, rule in SEAM_ONLY_CALLS:
                        if pattern.search(code):
                            yield f"{where}:{number}: {rule}"
                if folder == "gfx":
                    if GL_TABLE.match(line):
                        yield f"{where}:{number}: the OpenGL entry points belong to the seam (runtime/gfx/gl_device.*)"
                    elif GL_CALL.search(code):
                        yield f"{where}:{number}: OpenGL calls in runtime/gfx belong to the seam (runtime/gfx/gl_device.*)"
            quoted = QUOTED.match(line)
            if quoted:
                target = quoted.group(1)
                if target == folder:
                    continue
                if target not in RANKS:
                    yield f"{where}:{number}: runtime/{target} has no rank in scripts/check-layers.py"
                elif RANKS[target] > RANKS[folder]:
                    yield f"{where}:{number}: runtime/{folder} includes runtime/{target}, a folder above it"
                elif RANKS[target] == RANKS[folder] and (folder, target) not in SIDEWAYS_ALLOWED:
                    yield (f"{where}:{number}: runtime/{folder} includes runtime/{target} beside it "
                           "(not listed in SIDEWAYS_ALLOWED)")
                continue
            angled = ANGLED.match(line)
            if angled:
                for pattern, owners, rule in SYSTEM_HEADERS:
                    if pattern.match(angled.group(1)) and folder not in owners:
                        yield f"{where}:{number}: {rule}"
                if folder == "gfx" and not in_seam and GL_HEADERS.match(angled.group(1)):
                    yield f"{where}:{number}: OpenGL headers in runtime/gfx belong to the seam (runtime/gfx/gl_device.*)"


def include_lines(path):
    """(line number, included name, whether in quotes) of each #include of the file."""
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(2), match.group(1) == '"'


def game_violations(root):
    """The game includes its own headers, the runtime's front doors and the standard headers only."""
    game = root / "game"
    for path in sorted(game.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        where = path.relative_to(root)
        for number, name, _ in include_lines(path):
            if name.startswith("runtime/"):
                if name not in FRONT_DOORS.values():
                    yield (f"{where}:{number}: the game includes {name}; a game includes only the runtime's "
                           "front doors (runtime/<folder>/<folder>.h)")
            elif not name.startswith("game/"):
                for pattern, _, rule in SYSTEM_HEADERS:
                    if pattern.match(name):
                        yield f"{where}:{number}: the game includes {name}: {rule}"


def front_door_include_violations(root):
    """A front door includes only the front doors of folders below it and standard headers."""
    for folder, door in FRONT_DOORS.items():
        path = root / door
        if not path.is_file():
            yield f"{door}:1: runtime/{folder} has no front door {door}"
            continue
        for number, name, quoted in include_lines(path):
            target = FRONT_DOOR.match(name)
            if quoted:
                if target is None or target.group(1) not in FRONT_DOORS:
                    yield f"{door}:{number}: a front door includes {name}; it may include only other folders' front doors"
                elif RANKS[target.group(1)] >= RANKS[folder]:
                    yield f"{door}:{number}: a front door includes {name}, the front door of a folder not below it"
            else:
                for pattern, _, rule in SYSTEM_HEADERS:
                    if pattern.match(name):
                        yield f"{door}:{number}: a front door includes {name}: {rule}"


def umbrella_violations(root):
    """runtime/kelvane.h, the one include line of a program on the runtime, includes every front door
    and nothing else."""
    path = root / UMBRELLA
    if not path.is_file():
        yield f"{UMBRELLA}:1: the umbrella header is missing"
        return
    included = set()
    for number, name, _ in include_lines(path):
        if name not in FRONT_DOORS.values():
            yield f"{UMBRELLA}:{number}: the umbrella header includes {name}; it includes only the front doors"
        included.add(name)
    for door in sorted(set(FRONT_DOORS.values()) - included):
        yield f"{UMBRELLA}:1: the umbrella header does not include the front door {door}"


def compiler():
    for candidate in (os.environ.get("CXX"), "c++", "g++", "clang++"):
        if candidate and shutil.which(candidate):
            return candidate
    return None


def listing(cxx, root, door):
    """The headers the compiler reaches from the front door compiled on its own, each as (depth,
    path), and its error output when it does not compile. -H lists one header a line, as many dots as
    its depth."""
    command = [cxx, "-std=c++20", f"-I{root}", "-x", "c++", "-fsyntax-only", "-H", str(root / door)]
    try:
        run = subprocess.run(command, capture_output=True, text=True, timeout=120, cwd=root)
    except subprocess.TimeoutExpired:
        return [], "the compiler took longer than 120 s"
    reached = []
    errors = []
    for line in run.stderr.splitlines():
        match = re.match(r"^(\.+) (.+)$", line)
        if match:
            reached.append((len(match.group(1)), match.group(2)))
        elif "error" in line:
            errors.append(line)
    if run.returncode == 0:
        return reached, ""
    return reached, errors[0] if errors else f"the compiler ended with status {run.returncode}"


def relative(root, path):
    try:
        return pathlib.Path(os.path.normpath(root / path)).relative_to(root).as_posix()
    except ValueError:
        return None


def include_line(root, project_file, header):
    """The line of project_file that includes header (matched by its last two path parts), or 1."""
    tail = "/".join(pathlib.PurePath(header).parts[-2:])
    short = pathlib.PurePath(header).name
    for number, name, _ in include_lines(root / project_file):
        if name.endswith(tail) or name == short:
            return number
    return 1


def front_door_reach_violations(root):
    """Each front door compiled on its own reaches no platform-layer, OpenGL or SDL header, and no
    project file on its way includes an operating-system header."""
    cxx = compiler()
    if cxx is None:
        yield "scripts/check-layers.py:1: no C++ compiler (CXX, c++, g++ or clang++) to list what the front doors reach"
        return
    doors = [door for door in FRONT_DOORS.values() if (root / door).is_file()]
    with ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda door: (door, listing(cxx, root, door)), doors))
    for door, (reached, error) in results:
        if error:
            yield f"{door}:1: a front door must compile on its own: {error}"
        # The chain of includes down to each header: chain[d] is the file at depth d (0 the door).
        chain = [door]
        for depth, path in reached:
            del chain[depth:]
            parent = chain[-1]
            own = relative(root, path)
            chain.append(own if own is not None else path)
            via = f" (through {' -> '.join(chain[1:-1])})" if len(chain) > 2 else ""
            at = f"{door}:{include_line(root, door, chain[1])}"
            name = own if own is not None else path
            if PLATFORM_FILE.search(name):
                yield f"{at}: a front door reaches the platform layer's {name}{via}"
            elif GL_ANYWHERE.search(name):
                yield f"{at}: a front door reaches the OpenGL header {name}{via}"
            elif SDL_HEADERS.search(name):
                yield f"{at}: a front door reaches the SDL header {name}{via}"
            elif relative(root, parent) is not None and own is None and OS_HEADERS.search(path):
                yield f"{at}: a front door reaches the operating-system header {path}{via}"


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    root = root.resolve()
    found = list(violations(root))
    found += game_violations(root)
    found += front_door_include_violations(root)
    found += umbrella_violations(root)
    found += front_door_reach_violations(root)
    for violation in found:
        print(violation)
    if found:
        print(f"check-layers: {len(found)} line(s) against the runtime's layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
