# Shared by run.sh and test.sh: configure a build folder with the options given, every time (CMake only
# rewrites what changed), so that one script's options never linger in a folder the other one built.
# Compiles go through ccache when it is installed; paths inside the tree are hashed relative to it, so
# several checkouts of the project share one cache.
configure_build() {
  local dir=$1
  shift
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
  fi
  mkdir -p "$dir"
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    return 1
  }
  # Editors and clang tools find the plain build's compile commands at the root.
  [[ "$dir" == build ]] && ln -sfn build/compile_commands.json compile_commands.json
  return 0
}
