# Runs commands side by side for the test and fuzz runners, at most JOBS at
# once; each run's output goes to a log of its own, printed whole when the
# run fails. Sourced by a runner:
#   side_by_side_begin LABEL JOBS
#   side_by_side NAME COMMAND [ARGUMENTS...]   (the command runs in the background)
#   side_by_side_end   (waits for all; fails when a run failed or gave no status)

side_by_side_begin() {
  sbs_label=$1
  sbs_jobs=$2
  sbs_running=0
  sbs_started=0
  sbs_logs=$(mktemp -d)
  trap 'rm -rf "$sbs_logs"' EXIT
}

# One run: its output goes to <name>.log, its status to <name>.rc.
sbs_run_one() {
  local name=$1 rc=0
  shift
  "$@" >"$sbs_logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$sbs_logs/$name.rc"
  if [ "$rc" -eq 0 ]; then
    echo "$sbs_label: passed $name"
  else
    echo "$sbs_label: FAILED $name (status $rc)"
  fi
}

side_by_side() {
  if [ "$sbs_running" -ge "$sbs_jobs" ]; then
    wait -n || true
    sbs_running=$((sbs_running - 1))
  fi
  sbs_run_one "$@" &
  sbs_running=$((sbs_running + 1))
  sbs_started=$((sbs_started + 1))
}

side_by_side_end() {
  wait
  local failed=() count=0 rcfile name
  for rcfile in "$sbs_logs"/*.rc; do
    [ -e "$rcfile" ] || continue
    count=$((count + 1))
    name=$(basename "$rcfile" .rc)
    if [ "$(cat "$rcfile")" != 0 ]; then
      failed+=("$name")
      echo "== $name"
      cat "$sbs_logs/$name.log"
    fi
  done
  if [ "$count" -ne "$sbs_started" ]; then
    echo "$sbs_label: $count of $sbs_started runs reported a status" >&2
    return 1
  fi
  if [ ${#failed[@]} -gt 0 ]; then
    echo "$sbs_label: ${#failed[@]} of $count runs failed: ${failed[*]}" >&2
    return 1
  fi
  echo "$sbs_label: all $count runs passed"
}
