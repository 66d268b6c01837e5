# Shared by run.sh and test.sh: configure a build folder once (CMake re-runs itself on changes).
configure_build() {
  local dir=$1
  shift
  if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S . -B "$dir" -G Ninja "$@"
  fi
}
