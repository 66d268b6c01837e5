#!/usr/bin/env python3
# scripts/check-layers.py's count of mutable variables outside the run context: a folder of a small
# runtime tree holds one declaration of each kind, and the check must name exactly the mutable ones
# (by file and line) and pass a folder that keeps to one.
import pathlib
import subprocess
import sys
import tempfile

# (code, counted): one declaration or definition each, on a line of its own.
CASES = [
    ("int plain = 0;", True),
    ("std::atomic<int> count{0};", True),
    ("const char* text = nullptr;", True),  # the pointer itself can change
    ("void (*hook)() = nullptr;", True),
    ("Table table{1, 2};", True),
    ("int Holder::shared = 0;", True),  # a static member's definition
    ("namespace { bool hidden = false; }", True),
    ("void Use() { static std::string cache; }", True),
    ("constexpr int kLimit = 3;", False),
    ("const int kCount = 2;", False),
    ("static const std::string kName = \"n\";", False),
    ("const char* const kText = \"t\";", False),
    ("thread_local int lastError = 0;", False),
    ("extern int elsewhere;", False),
    ("int Function(int value);", False),
    ("int Defaulted(int value = 0);", False),
    ("void Body() { int local = 0; static const int kInside = 1; }", False),
    ("void Once() { static std::once_flag once; }", False),
    ("struct Record { int member = 0; static int shared; };", False),
    ("using Hook = void (*)();", False),
    # A default argument, a condition or operator= is no initializer: the body after it is read as a
    # function's, its statics counted, and what follows the function read as before.
    ("int Pick(int value = 0) { static int chosen; return value; }", True),
    ("Table& operator=(const Table& other) { static int copies; return *this; }", True),
    ("int afterDefaults = 0;", True),
    ("struct Kept { int Get(int at = 1) { static int kept; return kept; } };", True),
    ("template <class T> T& Failed(T at = T{}) noexcept { static T scratch; return scratch; }", True),
    ("struct Member { Member() : value{0} {} int value; };", False),
]


def main():
    script = pathlib.Path(sys.argv[1]) / "scripts" / "check-layers.py"
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "runtime" / "files").mkdir(parents=True)
        (root / "runtime" / "values").mkdir(parents=True)
        lines = ["namespace kvn {"] + [code for code, _ in CASES] + ["}  // namespace kvn"]
        (root / "runtime" / "files" / "cases.cpp").write_text("\n".join(lines) + "\n")
        expected = {f"runtime/files/cases.cpp:{number}" for number, (_, counted) in enumerate(CASES, 2) if counted}
        # A folder with one mutable variable among constants keeps to the rule.
        (root / "runtime" / "values" / "one.cpp").write_text(
            "namespace kvn {\nconstexpr int kA = 1;\nint theOne = 0;\nconst int kB = 2;\n}\n")
        run = subprocess.run([sys.executable, str(script), str(root)], capture_output=True, text=True, timeout=60)
    listed = {line.strip().split(": ", 1)[0] for line in run.stdout.splitlines() if line.startswith("  ")}
    failures = []
    if run.returncode != 1:
        failures.append(f"exit status {run.returncode}, expected 1")
    if f"runtime/files: {len(expected)} mutable variables" not in run.stdout:
        failures.append("the files folder's count is missing")
    if "runtime/values: " in run.stdout:
        failures.append("the values folder, with one mutable variable, was reported")
    for missing in sorted(expected - listed):
        failures.append(f"not counted: {missing} {CASES[int(missing.rsplit(':', 1)[1]) - 2][0]}")
    for extra in sorted(listed - expected):
        failures.append(f"counted wrongly: {extra} {CASES[int(extra.rsplit(':', 1)[1]) - 2][0]}")
    for failure in failures:
        print(failure)
    if failures:
        print(run.stdout)
        return 1
    print(f"check-layers counts {len(expected)} of {len(CASES)} declarations as mutable, as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
