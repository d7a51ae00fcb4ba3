#!/usr/bin/env bash
# quindaro-sim under a real Slurm: a single-node cluster (munged, slurmctld and slurmd from
# Debian's packages) started by hand on 127.0.0.1, every file of it in one temporary directory,
# no systemd unit. It plays the README's array job scaled down and its afterok merge, and checks
# that the merged report is byte for byte that of one run; then it cancels one task of a second
# array, shows that the merge refuses to call the set complete (exit 3), reruns that task and
# merges again. The daemons are stopped by their process ids and nothing is left behind.
#
#   bash scripts/check-slurm.sh path/to/quindaro-sim
#
# Run as root (as the test command is in CI) or as a user with sudo to install the packages; the
# daemons run as the user who runs this.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ $# -eq 1 ]] || { echo "usage: bash scripts/check-slurm.sh path/to/quindaro-sim" >&2; exit 2; }
sim="$(realpath "$1")"
[[ -x "$sim" ]] || { echo "check-slurm: $1 is not a program" >&2; exit 2; }

bash scripts/setup.sh --slurm

fail() { echo "check-slurm: FAIL: $*" >&2; exit 1; }

# The daemons live in /usr/sbin, which a user's PATH may leave out: each is looked for on the
# PATH and then where Debian installs it, and used by its full path.
daemon() {
  local name="$1" dir
  for dir in ${PATH//:/ } /usr/sbin /sbin; do
    [[ -x "$dir/$name" ]] && { echo "$dir/$name"; return 0; }
  done
  fail "$name is not installed (scripts/setup.sh --slurm installs it)"
}
munged="$(daemon munged)"
slurmctld="$(daemon slurmctld)"
slurmd="$(daemon slurmd)"
note() { echo "check-slurm: $*"; }

dir="$(mktemp -d /tmp/quindaro-slurm.XXXXXX)"
chmod 0755 "$dir"  # munged refuses a socket directory others may write to, or one it cannot read
mkdir -m 0755 "$dir/munge" "$dir/state" "$dir/spool" "$dir/work"
conf="$dir/slurm.conf"
export SLURM_CONF="$conf"  # every client, and the daemons' children, read this cluster only
daemons=()                 # "name pid", in the order started

# Stops what this script started, newest first, by process id; then anything still running
# that inherited this cluster's configuration (a job step left over by a failure), also by id.
stop_all() {
  local i name pid
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    read -r name pid <<< "${daemons[i]}"
    kill "$pid" 2> /dev/null || continue
    for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2> /dev/null; then
      echo "check-slurm: $name ($pid) did not stop on SIGTERM; killing it" >&2
      kill -KILL "$pid" 2> /dev/null || true
    fi
    wait "$pid" 2> /dev/null || true
  done
  daemons=()
  for pid in $(leftovers); do kill -KILL "$pid" 2> /dev/null || true; done
}

# Processes whose environment names this cluster's configuration.
leftovers() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    [[ "$pid" != "$$" && "$pid" != "$BASHPID" ]] || continue
    if tr '\0' '\n' 2> /dev/null < "$environ" | grep -qxF "SLURM_CONF=$conf"; then echo "$pid"; fi
  done
}

finish() {
  local status=$?
  stop_all
  if ((status != 0)); then
    # Each daemon's own log and what it wrote before it had one (a daemon that will not
    # start says why there), and every job's output.
    for log in "$dir"/*.log "$dir"/*.out "$dir"/munge/*.log "$dir"/munge/*.out \
      "$dir"/work/*/*.out; do
      [[ -f "$log" ]] && { echo "---- $log"; tail -n 30 "$log"; }
    done >&2
  fi
  rm -rf "$dir"
  exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Polls `condition` (a command) every 0.2 s until it holds, for at most `seconds`.
wait_for() {
  local seconds="$1" what="$2"
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what: not within $seconds s"
    sleep 0.2
  done
}

start() {  # name log command...: starts a daemon in the foreground of a background job
  local name="$1" log="$2"
  shift 2
  "$@" > "$log" 2>&1 &
  daemons+=("$name $!")
}

# Two free ports on 127.0.0.1, chosen by the kernel.
read -r ctld_port slurmd_port < <(/usr/bin/python3 - <<'PY'
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in socks))
PY
)

user="$(id -un)"
cpus=4
cat > "$conf" <<CONF
ClusterName=quindaro-check
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$dir/munge/munge.socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
PlugStackConfig=$dir/plugstack.conf
ProctrackType=proctrack/pgid
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
MailProg=/bin/true
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
KillWait=30
NodeName=quindaro NodeAddr=127.0.0.1 NodeHostname=localhost CPUs=$cpus State=UNKNOWN
PartitionName=check Nodes=quindaro Default=YES MaxTime=INFINITE State=UP
CONF
: > "$dir/plugstack.conf"

note "starting munged, slurmctld and slurmd on 127.0.0.1 (ports $ctld_port and $slurmd_port)"
dd if=/dev/urandom of="$dir/munge/munge.key" bs=1024 count=1 status=none
chmod 0400 "$dir/munge/munge.key"
# --force: munged would rather not run as root, which CI is.
start munged "$dir/munge/munged.out" "$munged" --foreground --force \
  --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
  --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
  --seed-file="$dir/munge/munged.seed"
munge_socket() {  # munged's socket is there; a munged that ended will never make it
  read -r _ pid <<< "${daemons[0]}"
  kill -0 "$pid" 2> /dev/null || fail "munged ended before it made its socket"
  test -S "$dir/munge/munge.socket"
}
wait_for 30 "munged's socket" munge_socket
start slurmctld "$dir/slurmctld.out" "$slurmctld" -D -c -f "$conf"
start slurmd "$dir/slurmd.out" "$slurmd" -D -N quindaro -f "$conf"
node_idle() { [[ "$(sinfo -h -n quindaro -o %T 2> /dev/null)" == idle ]]; }
wait_for 60 "the node idle" node_idle

# The daemons listen on the loopback address only.
for port in "$ctld_port" "$slurmd_port"; do
  listening="$(ss -Hltn "sport = :$port" | awk '{print $4}' | sort -u | tr '\n' ' ')"
  [[ "$listening" == "127.0.0.1:$port " ]] || fail "port $port listened on as: $listening"
done

cd "$dir/work"

# `scontrol show job` for a job (every task of an array), one line each.
states() {  # how many tasks ended in each state, e.g. "1 CANCELLED, 2 COMPLETED"
  scontrol -o show job "$1" | grep -o 'JobState=[A-Z_]*' | cut -d= -f2 | sort | uniq -c |
    awk '{printf "%s%s %s", sep, $1, $2; sep = ", "}'
}
job_done() {  # every task of job $1 has ended
  ! scontrol -o show job "$1" | grep -Eq 'JobState=(PENDING|RUNNING|CONFIGURING|COMPLETING|SUSPENDED)'
}
expect_states() {  # job, then its states as states prints them
  local job="$1" want="$2" got
  wait_for 300 "job $job to end" job_done "$job"
  got="$(states "$job")"
  [[ "$got" == "$want" ]] || fail "job $job ended as $got, not $want"
}
exit_code() { scontrol -o show job "$1" | grep -o ' ExitCode=[0-9:]*' | cut -d= -f2; }

# The README's array job, scaled down: exec, so that the program is the task itself and a
# scheduler's signal reaches it, rather than a shell that would die first and take it along.
array_job() {  # tasks, then the run's options
  local tasks="$1"
  shift
  cat <<SCRIPT
#!/bin/bash
#SBATCH --array=1-$tasks
#SBATCH --cpus-per-task=1
#SBATCH --output=slurm-%A_%a.out
exec "$sim" $* --jobs "\$SLURM_CPUS_PER_TASK" --quiet \\
  --shard "\$SLURM_ARRAY_TASK_ID/$tasks" --json "shard-\$SLURM_ARRAY_TASK_ID.json"
SCRIPT
}

note "1: an array of 4 shards and its afterok merge, against one run"
mkdir one && cd one
run=(--games 20000 --sessions 8 --seed 5)
array_job 4 "${run[*]}" > sim.sbatch
job=$(sbatch --parsable sim.sbatch)
merge=$(sbatch --parsable --dependency="afterok:$job" --output=merge.out \
  --wrap "\"$sim\" merge shard-*.json --json run.json > report.txt")
"$sim" "${run[@]}" --json whole.json > whole.txt
expect_states "$job" "4 COMPLETED"
expect_states "$merge" "1 COMPLETED"
cmp whole.json run.json || fail "the merged shards' JSON is not that of one run"
cmp whole.txt report.txt || fail "the merged shards' report is not that of one run"
cd ..

note "2: a task cancelled while it plays, the merge of the set, the task again, the merge again"
mkdir two && cd two
# Each task plays 5 million games, seconds even on a fast machine, so that it is still playing
# when the check looks for it (a task of a fraction of a second may end before it is seen).
run=(--games 1000000 --sessions 15 --seed 6)
array_job 3 "${run[*]}" > sim.sbatch
"$sim" "${run[@]}" --jobs 3 --json whole.json > whole.txt &
whole=$!
job=$(sbatch --parsable sim.sbatch)
# The task's program, once it catches SIGTERM: a cancel then stops it at its next game start.
catches_term() {
  local id pid
  # A running task has a job id of its own, which listpids takes.
  id="$(scontrol -o show job "${job}_2" 2> /dev/null | grep -o '^JobId=[0-9]*' | cut -d= -f2)"
  [[ -n "$id" ]] || return 1
  for pid in $(scontrol listpids "$id" 2> /dev/null | awk 'NR > 1 {print $1}'); do
    [[ "$(readlink "/proc/$pid/exe" 2> /dev/null)" == "$sim" ]] || continue
    local mask
    mask="$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2> /dev/null)"
    [[ -n "$mask" ]] && (((0x$mask >> 14) & 1)) && return 0
  done
  return 1
}
wait_for 120 "task 2 playing" catches_term
scancel "${job}_2"
expect_states "$job" "1 CANCELLED, 2 COMPLETED"
[[ -f shard-2.json ]] || fail "the cancelled task left no shard"
/usr/bin/python3 - shard-2.json <<'PY' || fail "the cancelled task's shard is not a whole, partial one"
import json, sys
coverage = json.load(open(sys.argv[1]))["coverage"]
assert coverage["complete"] != coverage["assigned"], coverage
PY
merge=$(sbatch --parsable --dependency="afterany:$job" --output=merge.out \
  --wrap "\"$sim\" merge shard-*.json --json run.json > report.txt")
expect_states "$merge" "1 FAILED"
[[ "$(exit_code "$merge")" == 3:0 ]] || fail "the incomplete merge ended with $(exit_code "$merge"), not 3"
head -n 1 report.txt | grep -q INCOMPLETE || fail "the incomplete merge's first line: $(head -n 1 report.txt)"
rerun=$(sbatch --parsable --array=2 sim.sbatch)
merge=$(sbatch --parsable --dependency="afterok:$rerun" --output=merge.out \
  --wrap "\"$sim\" merge shard-*.json --json run.json > report.txt")
wait "$whole"
expect_states "$rerun" "1 COMPLETED"
expect_states "$merge" "1 COMPLETED"
cmp whole.json run.json || fail "the set made whole again does not merge into one run's JSON"
cmp whole.txt report.txt || fail "the set made whole again does not merge into one run's report"
cd ..

[[ -z "$(squeue -h)" ]] || fail "jobs left in the queue: $(squeue -h)"
note "stopping the daemons"
stop_all
left="$(leftovers)"
[[ -z "$left" ]] || fail "processes left behind: $left"
note "ok"
