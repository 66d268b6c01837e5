#!/usr/bin/env python3
# Keeps the runtime's layers as built: a folder of runtime/ includes headers only of folders below it
# (or of itself), and the window system's and the operating system's headers stay in the folders
# that own them. Prints every
# violation as file:line and the rule broken; exits 1 when there is any.
import pathlib
import re
import sys

# The ranks, bottom up. files sits below gfx and audio: both find their images, sounds and music
# through its file locator.
RANKS = {
    "platform": 0,
    "base": 1,
    "values": 2,
    "files": 3,
    "gfx": 4, "input": 4, "audio": 4, "net": 4, "pathfind": 4,
    "app": 5,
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
# platform layer; OpenGL in the platform layer (the GL lookup, reading the picture back) and in gfx.
SYSTEM_HEADERS = [
    (re.compile(r"SDL2?[/.]"), {"platform"}, "SDL headers belong to runtime/platform only"),
    (re.compile(r"(GL|GLES\d*|EGL)/"), {"platform", "gfx"}, "OpenGL headers belong to runtime/gfx and runtime/platform only"),
    (OS_HEADERS, {"platform"}, "operating-system headers belong to runtime/platform only"),
]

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
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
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


def main():
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    found = list(violations(root))
    for violation in found:
        print(violation)
    if found:
        print(f"check-layers: {len(found)} include(s) against the runtime's layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
