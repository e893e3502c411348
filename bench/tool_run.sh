# What the benchmarks of the tool share, sourced by each after it has
# checked its other arguments: `binary`, the spektrel binary to measure (the
# one given, else build-bench/cli/spektrel), refused with status 2 when there
# is none; and `workdir`, a scratch folder removed when the benchmark ends,
# however it ends. Needs `repository` (the top of the source tree).
#
#   . "$repository/bench/tool_run.sh" "${1:-}"
binary=${1:-$repository/build-bench/cli/spektrel}
if [ ! -x "$binary" ]; then
  echo "no spektrel binary at '$binary'; build it first (cmake --build build-bench --target spektrel_cli)" >&2
  exit 2
fi
workdir=$(mktemp -d)
trap 'rm -rf -- "$workdir"' EXIT
