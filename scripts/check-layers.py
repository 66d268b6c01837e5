#!/usr/bin/env python3
# Keeps the runtime's layers as built: a folder of runtime/ includes headers only of folders below it
# (or of itself), the window system's and the operating system's headers stay in the folders that own
# them, and OpenGL is reached from the 2D graphics through one seam only. Prints every violation as
# file:line and the rule broken; exits 1 when there is any.
import pathlib
import re
import sys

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
    # The umbrella header that a program built on the runtime includes: every folder is below it.
    "kelvane.h": 7,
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


def violations(root):
    runtime = root / "runtime"
    for path in sorted(runtime.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        folder = path.relative_to(runtime).parts[0]
        where = path.relative_to(root)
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


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = list(violations(root))
    for violation in found:
        print(violation)
    if found:
        print(f"check-layers: {len(found)} line(s) against the runtime's layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
