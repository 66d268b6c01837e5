#!/usr/bin/env python3
# Keeps the runtime's layers as built: a folder of runtime/ includes headers only of folders below it
# (or of itself), the window system's and the operating system's headers stay in the folders that own
# them, and OpenGL is reached from the 2D graphics through one seam only. Prints every violation as
# file:line and the rule broken; exits 1 when there is any. It also keeps the front doors: each folder's
# runtime/<folder>/<folder>.h declares what a program calls and includes only lower folders' front
# doors and standard headers, the game and the examples include only front doors, and a front door,
# compiled on its own, reaches no OpenGL, SDL, operating-system or platform-layer header.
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
# A function declared at namespace scope, its name in the group: the reference and the cheat sheet are
# made from the one-line /// comment directly above each (above its template line, if any).
FUNCTION = re.compile(r"^(?!(?:struct|class|enum|using|extern|namespace|return)\b)[A-Za-z_][\w:<>,\s*&]*?[\s*&](\w+)\s*\(")

# Run state held outside the run context: every runtime folder keeps at most one mutable variable at
# namespace scope or static in a function: its one place for what lasts as long as the process and
# for the way to the run's state, which RuntimeContext holds, so that a fresh run is what the state
# types' constructors make. Listed with file:line when a folder has more. Counted: definitions of
# non-const variables at namespace scope, anonymous namespaces included, and static variables inside
# functions. Not counted: constants (const objects, constexpr, const pointers), declarations (extern,
# functions, types, static class members' declarations), thread_local variables, which hold a
# thread's scratch copy of pure data (the error code of its last system call), never a run's, and
# once-flags, which guard a library's one initialisation in the process.
MAX_MUTABLE_PER_FOLDER = 1
# Mutable by type but no state at all, each with its reason: (file, name): reason.
NOT_RUN_STATE = {
    ("runtime/values/values.h", "sharedEmptyText"): "the one byte that every empty string points at; never written",
}
CODE_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|^\s*#[^\n]*', re.S | re.M)
NOT_A_VARIABLE = re.compile(r"^(namespace|using|typedef|template|static_assert|friend|extern|enum|struct|class|union"
                            r"|public|private|protected|return|if|for|while|switch|case|default|do|else|goto|break"
                            r"|continue|throw|try|catch|delete|co_return)\b")
CONSTANT = re.compile(r"\b(constexpr|thread_local|std::once_flag)\b")


def is_constant(statement):
    if CONSTANT.search(statement):
        return True
    head = statement.split("=", 1)[0].split("{", 1)[0]
    parts = head.rsplit("const", 1)
    return len(parts) == 2 and re.match(r"\W", parts[1] or " ") is not None and "*" not in parts[1] \
        and re.search(r"\bconst\b", head) is not None


def declares_variable(statement, in_function):
    statement = " ".join(statement.split())
    if in_function:
        if not statement.startswith("static "):
            return False
        statement = statement[len("static "):]
    else:
        statement = re.sub(r"^(static|inline)\s+", "", statement)
    if not statement or NOT_A_VARIABLE.match(statement) or is_constant(statement):
        return False
    head = re.split(r"=|\{", statement, 1)[0]
    if "(" in head and not re.match(r"[^(]*\(\s*\*", head):  # a function (a pointer to one is a variable)
        return False
    if "operator" in head:
        return False
    return re.search(r"[\w\]]\s*$", head.strip()) is not None or "{" in statement or "=" in statement


def outside_brackets(head):
    """The head with what stands in parentheses emptied and an operator's symbol dropped, so that a
    default argument, a condition or operator= no longer reads as an initializer."""
    head = re.sub(r"\boperator\s*(\(\)|[^\w\s(]+)", "operator", head)
    emptied = re.sub(r"\([^()]*\)", "()", head)
    while emptied != head:
        head, emptied = emptied, re.sub(r"\([^()]*\)", "()", emptied)
    return re.sub(r"^template\s*<.*>\s*", "", head)


def opens_function(head):
    """Whether the brace after head opens a function's body: a parameter list at its end (with its
    qualifiers) and no initializer outside the brackets."""
    return re.search(r"\)\s*(const|noexcept|override|final|mutable|->[^=]*)*\s*$", head) is not None \
        and "=" not in outside_brackets(head)


def mutable_variables(path):
    """(line, text) of each mutable variable defined in the file at namespace scope or static in a
    function, member functions defined in a type's body included."""
    text = CODE_NOISE.sub(lambda m: "\n" * m.group(0).count("\n") if not m.group(0).startswith(('"', "'"))
                          else '""', path.read_text(encoding="utf-8", errors="replace"))
    scopes = []  # "namespace", "type", "function" or "braces" for each open brace
    statement, start, line = "", None, 1
    for index, char in enumerate(text):
        if char == "\n":
            line += 1
        in_function = "function" in scopes
        at_statement_level = all(scope == "namespace" for scope in scopes) or (
            in_function and scopes[-1] == "function")
        # A type's body holds declarations of members, never variables, but its member functions'
        # bodies are read as any other function's.
        in_type_body = bool(scopes) and scopes[-1] == "type"
        if char == "{":
            head = re.sub(r"^((public|private|protected)\s*:\s*)+", "", " ".join(statement.split()))
            if at_statement_level and re.match(r"^(inline\s+)?namespace\b|^extern\s*\"\"", head):
                scopes.append("namespace")
            elif (at_statement_level or in_type_body) \
                    and re.match(r"^(template\s*<.*>\s*)?(struct|class|union|enum)\b", head) \
                    and "=" not in outside_brackets(head):
                scopes.append("type")
            elif (at_statement_level or in_type_body) and opens_function(head) \
                    or (scopes and scopes[-1] in ("function",) and not head) \
                    or (in_function and re.match(r"^(if|for|while|switch|do|else|try|catch)\b", head)):
                scopes.append("function")
                statement, start = "", None
                continue
            else:
                scopes.append("braces")
                statement += "{"
                continue
            statement, start = "", None
        elif char == "}":
            closed = scopes.pop() if scopes else None
            if closed == "braces":
                statement += "}"
                continue
            statement, start = "", None  # a type's declarators after } are rare; not counted
            continue
        elif char == ";" and (at_statement_level or in_type_body):
            if at_statement_level and start is not None and declares_variable(statement, in_function):
                yield start, " ".join(statement.split())
            statement, start = "", None
        elif at_statement_level or in_type_body or (scopes and scopes[-1] == "braces"):
            if start is None and not char.isspace():
                start = line
            statement += char


def too_many_mutables(root):
    runtime = root / "runtime"
    found = {}
    for path in sorted(runtime.rglob("*")):
        if path.suffix in (".h", ".cpp") and path.is_file():
            folder = path.relative_to(runtime).parts[0]
            for number, text in mutable_variables(path):
                name = re.split(r"\s*[=\[{]", text, 1)[0].split()[-1]
                if (path.relative_to(root).as_posix(), name) in NOT_RUN_STATE:
                    continue
                found.setdefault(folder, []).append(f"{path.relative_to(root)}:{number}: {text}")
    for folder, variables in sorted(found.items()):
        if len(variables) > MAX_MUTABLE_PER_FOLDER:
            yield (f"runtime/{folder}: {len(variables)} mutable variables outside the run context, "
                   f"at most {MAX_MUTABLE_PER_FOLDER}:")
            for variable in variables:
                yield f"  {variable}"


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
            include = INCLUDE.match(line)
            if not include:
                continue
            name, quoted = include.group(2), include.group(1) == '"'
            parts = name.split("/")
            if quoted and parts[0] == "runtime" and len(parts) > 2:
                target = parts[1]
                if target == folder:
                    continue
                if target not in RANKS:
                    yield f"{where}:{number}: runtime/{target} has no rank in scripts/check-layers.py"
                elif RANKS[target] > RANKS[folder]:
                    yield f"{where}:{number}: runtime/{folder} includes runtime/{target}, a folder above it"
                elif RANKS[target] == RANKS[folder] and (folder, target) not in SIDEWAYS_ALLOWED:
                    yield (f"{where}:{number}: runtime/{folder} includes runtime/{target} beside it "
                           "(not listed in SIDEWAYS_ALLOWED)")
            elif not quoted:
                for pattern, owners, rule in SYSTEM_HEADERS:
                    if pattern.match(name) and folder not in owners:
                        yield f"{where}:{number}: {rule}"
                if folder == "gfx" and not in_seam and GL_HEADERS.match(name):
                    yield f"{where}:{number}: OpenGL headers in runtime/gfx belong to the seam (runtime/gfx/gl_device.*)"


def include_lines(path):
    """(line number, included name, whether in quotes) of each #include of the file."""
    for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(2), match.group(1) == '"'


def program_violations(root, folder, what):
    """A program on the runtime (the game, the examples) includes its own headers, the runtime's front
    doors (or the umbrella header that includes them all), the standard headers and the header-only
    contracts it shares with other programs (protocol/, the hiscore wire) only."""
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        where = path.relative_to(root)
        for number, name, _ in include_lines(path):
            if name.startswith("runtime/"):
                if name not in FRONT_DOORS.values() and name != UMBRELLA:
                    yield (f"{where}:{number}: {what} includes {name}; a program includes only the runtime's "
                           f"front doors (runtime/<folder>/<folder>.h) or {UMBRELLA}")
            elif not name.startswith(folder + "/"):
                for pattern, _, rule in SYSTEM_HEADERS:
                    if pattern.match(name):
                        yield f"{where}:{number}: {what} includes {name}: {rule}"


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


def front_door_comment_violations(root):
    """Every function a front door declares (operators and the helpers of namespace detail aside) has
    a /// line directly above it."""
    for door in FRONT_DOORS.values():
        path = root / door
        if not path.is_file():
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        depth = 0
        in_detail = False
        for index, line in enumerate(lines):
            if line.startswith("namespace detail"):
                in_detail = True
            elif line.startswith("}  // namespace detail"):
                in_detail = False
            elif depth == 0 and not in_detail and not line.startswith((" ", "//", "#", "template", "requires")):
                match = FUNCTION.match(line)
                if match and not match.group(1).startswith("operator"):
                    above = index - 1
                    while above >= 0 and lines[above].startswith(("template", "requires")):
                        above -= 1
                    if above < 0 or not lines[above].startswith("/// "):
                        yield f"{door}:{index + 1}: {match.group(1)} has no one-line /// comment directly above it"
            if not line.startswith(("namespace", "}  // namespace")):
                code = STRING_OR_COMMENT.sub("", line)
                depth += code.count("{") - code.count("}")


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
    found += program_violations(root, "game", "the game")
    found += program_violations(root, "examples", "an example")
    found += front_door_include_violations(root)
    found += umbrella_violations(root)
    found += front_door_comment_violations(root)
    found += front_door_reach_violations(root)
    found += too_many_mutables(root)
    for violation in found:
        print(violation)
    if found:
        print(f"check-layers: {len(found)} line(s) against the runtime's layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
