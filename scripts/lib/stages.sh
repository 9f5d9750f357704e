# shellcheck shell=bash
# Times the stages of a long command and prints them when it ends, passed or
# failed, so that a slow stage shows where the time goes (sourced):
#   stage NAME COMMAND...   runs COMMAND as the stage NAME and keeps its time
# The outermost script that sources this owns the record and prints it; the
# scripts it calls add their stages to the same record (HOPSCAPE_STAGE_LOG).

if [ -z "${HOPSCAPE_STAGE_LOG:-}" ]; then
  HOPSCAPE_STAGE_LOG="$(mktemp)"
  export HOPSCAPE_STAGE_LOG
  _stages_started=$(date +%s)
  _stages_report() {
    local status=$? total=$(($(date +%s) - _stages_started))
    echo
    echo "== stages (seconds)"
    cat "$HOPSCAPE_STAGE_LOG"
    printf '%6d  %s\n' "$total" "total$([ "$status" -eq 0 ] || echo ", failed")"
    rm -f "$HOPSCAPE_STAGE_LOG"
    return "$status"
  }
  trap _stages_report EXIT
fi

stage() {
  local name="$1" start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  printf '%6d  %s%s\n' "$(($(date +%s) - start))" "$name" \
    "$([ "$status" -eq 0 ] || echo " (failed)")" >> "$HOPSCAPE_STAGE_LOG"
  return "$status"
}
