#!/usr/bin/env bash
# Speed of the two programs, measured, never asserted.
#
# Converter: times kwm against SoX and libsndfile's sndfile-convert on the same
# conversions of a 2,000,000-sample and a 50,000,000-sample 16-bit mono WAV file (and of
# the SDS and SMP files kwm makes from them), with cp of the source bytes as the floor no
# converter can beat (on Linux it copies inside the kernel), and dd of them through a
# 256 KB buffer as the least a program that reads the bytes and writes them pays; and
# measures kwm's peak memory on both sizes.
# Sender: kwmsend sends a file to the simulated sampler over a link paced at MIDI's
# 31,250 baud, with handshake and in open loop. Receiver: kwmrecv takes a dump from the
# sending sampler over the same link. Both run the program on a pseudo-terminal with the
# sampler on the other side (bench/paced_link.*); the sampler runs at a low real-time
# priority where the system allows it, the program at its ordinary one.
#
#   bench/run.sh                  all three parts (about ten minutes)
#   bench/run.sh converter        only the converter
#   bench/run.sh sender           only the sender
#   bench/run.sh receiver         only the receiver (RECEIVER_SAMPLES, default 100000)
#   bench/run.sh resample         kwm /RATE 44100 against sox rate -v 44100 on 48 kHz inputs
#   bench/run.sh loops            kwm /AUTOLOOP on 1, 10 and 60 s of a 44.1 kHz tone, beside
#                                 sox rate -v 32000 of the 10 s file (ROUNDS_LOOPS, default 10)
#   ROUNDS_SMALL=10 ROUNDS_BIG=5 SENDER_SAMPLES=6000 bench/run.sh
#   KWM_BENCH_DIR=/dev/shm/kwm-bench bench/run.sh converter   inputs and outputs elsewhere
#
# The page is measured apart, in headless Chromium (needs scripts/web.sh --build and
# build/kwm): bench/web_open_bench.py times opening a 2,000,000-sample WAV and drawing its
# overview against kwm's WAV>KWM conversion of it and prints the ratio (about a minute).
#
# The commands of one input size run interleaved: every round runs each command once,
# so that a slower or busier moment of the machine hits every tool alike; the tables show
# the medians over the rounds. Standard output of every program goes to /dev/null (the
# progress bar then draws nothing and never pauses).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
part="${1:-all}"
build="$root/build-bench"
work="${KWM_BENCH_DIR:-$build/data}"
results="$build/bench-results"
rounds_small="${ROUNDS_SMALL:-10}"
rounds_big="${ROUNDS_BIG:-5}"
sender_samples="${SENDER_SAMPLES:-6000}"
small=2000000
big=50000000

# The timer, the peers measured against and the memory meter, installed when missing.
. scripts/packages.sh
ensure_packages g++ make cmake pkg-config libsoxr-dev libflac-dev libgtest-dev libgmock-dev hyperfine python3 time sox sndfile-programs flac
for tool in hyperfine python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done
mkdir -p "$work" "$results"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target kwm kwmsend kwm_make_wav sender_bench >/dev/null
kwm="$build/kwm"

# One line per command: conversion|tool|command. A conversion a tool cannot do has no
# line; the table says so.
commands_for() {
  local n=$1 N=${1^^}
  # Outputs are named size-conversion-tool; kwm writes its names in upper case (SoX finds
  # no SDS encoding for an upper-case extension, so the others keep lower case).
  local o=$n-out
  # kwm makes no SDS file of this size when the SDS header cannot state its length.
  if [[ -s $N.SDS ]]; then
    echo "WAV>SDS|kwm|$kwm $n.wav $o-ws-kwm.sds!"
    [[ -n $have_sox ]] && echo "WAV>SDS|sox|sox -V1 $n.wav $o-ws-sox.sds"
    [[ -n $have_sf ]] && echo "WAV>SDS|sndfile|sndfile-convert $n.wav $o-ws-sf.sds"
    echo "WAV>SDS|cp|cp $n.wav $o-wav-cp"
    echo "WAV>SDS|dd|dd if=$n.wav of=$o-wav-dd bs=256K status=none"
    echo "SDS>WAV|kwm|$kwm $N.SDS $o-sw-kwm.wav!"
    [[ -n $have_sox ]] && echo "SDS>WAV|sox|sox -V1 $N.SDS $o-sw-sox.wav"
    [[ -n $have_sf ]] && echo "SDS>WAV|sndfile|sndfile-convert $N.SDS $o-sw-sf.wav"
    echo "SDS>WAV|cp|cp $N.SDS $o-sds-cp"
    echo "SDS>WAV|dd|dd if=$N.SDS of=$o-sds-dd bs=256K status=none"
  fi
  echo "WAV>SMP|kwm|$kwm $n.wav $o-wm-kwm.smp!"
  [[ -n $have_sox ]] && echo "WAV>SMP|sox|sox -V1 $n.wav $o-wm-sox.smp"
  echo "WAV>SMP|cp|cp $n.wav $o-wav-cp"
  echo "WAV>SMP|dd|dd if=$n.wav of=$o-wav-dd bs=256K status=none"
  if [[ -s $N.SMP ]]; then
    echo "SMP>WAV|kwm|$kwm $N.SMP $o-mw-kwm.wav!"
    [[ -n $have_sox ]] && echo "SMP>WAV|sox|sox -V1 $N.SMP $o-mw-sox.wav"
    echo "SMP>WAV|cp|cp $N.SMP $o-smp-cp"
    echo "SMP>WAV|dd|dd if=$N.SMP of=$o-smp-dd bs=256K status=none"
  fi
  echo "WAV>KWM|kwm|$kwm $n.wav $o-wk-kwm.kwm!"
  echo "WAV>KWM|cp|cp $n.wav $o-wav-cp"
  echo "WAV>KWM|dd|dd if=$n.wav of=$o-wav-dd bs=256K status=none"
  echo "WAV>AIFF|kwm|$kwm $n.wav $o-wa-kwm.aiff!"
  [[ -n $have_sox ]] && echo "WAV>AIFF|sox|sox -V1 $n.wav $o-wa-sox.aiff"
  [[ -n $have_sf ]] && echo "WAV>AIFF|sndfile|sndfile-convert $n.wav $o-wa-sf.aiff"
  echo "WAV>AIFF|cp|cp $n.wav $o-wav-cp"
  echo "WAV>AIFF|dd|dd if=$n.wav of=$o-wav-dd bs=256K status=none"
  # FLAC at the flac command's default level (5), which kwm writes too.
  echo "WAV>FLAC|kwm|$kwm $n.wav $o-wf-kwm.flac!"
  [[ -n $have_flac ]] && echo "WAV>FLAC|flac|flac -s -f -5 $n.wav -o $o-wf-flac.flac"
  [[ -n $have_sox ]] && echo "WAV>FLAC|sox|sox -V1 $n.wav -C 5 $o-wf-sox.flac"
  [[ -n $have_sf ]] && echo "WAV>FLAC|sndfile|sndfile-convert $n.wav $o-wf-sf.flac"
  echo "WAV>FLAC|cp|cp $n.wav $o-wav-cp"
  echo "WAV>FLAC|dd|dd if=$n.wav of=$o-wav-dd bs=256K status=none"
  echo "FLAC>WAV|kwm|$kwm $N.FLAC $o-fw-kwm.wav!"
  [[ -n $have_flac ]] && echo "FLAC>WAV|flac|flac -s -f -d $N.FLAC -o $o-fw-flac.wav"
  [[ -n $have_sox ]] && echo "FLAC>WAV|sox|sox -V1 $N.FLAC $o-fw-sox.wav"
  [[ -n $have_sf ]] && echo "FLAC>WAV|sndfile|sndfile-convert $N.FLAC $o-fw-sf.wav"
  echo "FLAC>WAV|cp|cp $N.FLAC $o-flac-cp"
  echo "FLAC>WAV|dd|dd if=$N.FLAC of=$o-flac-dd bs=256K status=none"
  # What today's tools write, made from the 16-bit input by SoX.
  if [[ -s $n-24.wav ]]; then
    echo "WAV24>AIFF|kwm|$kwm $n-24.wav $o-24a-kwm.aiff!"
    echo "WAV24>AIFF|sox|sox -V1 -D $n-24.wav $o-24a-sox.aiff"
    [[ -n $have_sf ]] && echo "WAV24>AIFF|sndfile|sndfile-convert $n-24.wav $o-24a-sf.aiff"
    echo "WAV24>AIFF|cp|cp $n-24.wav $o-24-cp"
    echo "WAV24>AIFF|dd|dd if=$n-24.wav of=$o-24-dd bs=256K status=none"
    echo "FLOAT>WAV|kwm|$kwm $n-f.wav $o-fw-kwm.wav!"
    echo "FLOAT>WAV|sox|sox -V1 -D $n-f.wav -b 24 $o-fw-sox.wav"
    [[ -n $have_sf ]] && echo "FLOAT>WAV|sndfile|sndfile-convert -pcm24 $n-f.wav $o-fw-sf.wav"
    echo "FLOAT>WAV|cp|cp $n-f.wav $o-f-cp"
    echo "FLOAT>WAV|dd|dd if=$n-f.wav of=$o-f-dd bs=256K status=none"
    echo "STEREO>WAV|kwm|$kwm $n-st.wav $o-stw-kwm.wav! /MONO LEFT"
    echo "STEREO>WAV|sox|sox -V1 -D $n-st.wav $o-stw-sox.wav remix 1"
    echo "STEREO>WAV|cp|cp $n-st.wav $o-st-cp"
    echo "STEREO>WAV|dd|dd if=$n-st.wav of=$o-st-dd bs=256K status=none"
    echo "AIFF>WAV|kwm|$kwm $n.aiff $o-aw-kwm.wav!"
    echo "AIFF>WAV|sox|sox -V1 -D $n.aiff $o-aw-sox.wav"
    [[ -n $have_sf ]] && echo "AIFF>WAV|sndfile|sndfile-convert $n.aiff $o-aw-sf.wav"
    echo "AIFF>WAV|cp|cp $n.aiff $o-aiff-cp"
    echo "AIFF>WAV|dd|dd if=$n.aiff of=$o-aiff-dd bs=256K status=none"
  fi
}

bench_converter() {
  # Inputs and the outputs of every tool take about 2.5 GB.
  local free_kb
  free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
  if ((free_kb < 3000000)); then
    echo "bench: less than 3 GB free in $work" >&2
    exit 1
  fi
  have_sox=$(command -v sox || true)
  have_sf=$(command -v sndfile-convert || true)
  have_flac=$(command -v flac || true)
  cd "$work"

  # Inputs: 16-bit mono WAV files, and the SDS and SMP files kwm makes from them.
  : >"$results/refused.txt"
  local name samples kind rounds line conversion tool cmd round rss
  for name in small big; do
    samples=$([[ $name == small ]] && echo $small || echo $big)
    if [[ ! -f $name.wav ]] || (($(stat -c %s $name.wav) != 44 + 2 * samples)); then
      "$build/make_wav" "$samples" $name.wav
      rm -f "${name^^}.SDS" "${name^^}.SMP" "${name^^}.FLAC" $name-24.wav $name-f.wav \
        $name-st.wav $name.aiff
    fi
    [[ -s ${name^^}.FLAC ]] || "$kwm" $name.wav $name.flac >/dev/null
    for kind in SDS SMP; do
      # A kind kwm refuses at this size (an SDS header states at most 2,097,151 samples)
      # is left out of the table, with a note.
      if [[ ! -s ${name^^}.$kind ]] && "$kwm" $name.wav $name.${kind,,}! | grep -q '^Error'; then
        rm -f "${name^^}.$kind"
      fi
      [[ -s ${name^^}.$kind ]] || echo "$name|$kind" >>"$results/refused.txt"
    done
  done

  for name in small big; do
    if [[ -n $have_sox && ! -s $name-24.wav ]]; then
      sox -V1 -D $name.wav -b 24 $name-24.wav
      sox -V1 $name.wav -e floating-point -b 32 $name-f.wav
      sox -V1 $name.wav -c 2 $name-st.wav
      sox -V1 $name.wav $name.aiff
    fi
  done

  for name in small big; do
    rounds=$([[ $name == small ]] && echo "$rounds_small" || echo "$rounds_big")
    mapfile -t lines < <(commands_for $name)
    local args=() prepares=() out
    for line in "${lines[@]}"; do
      IFS='|' read -r conversion tool cmd <<<"$line"
      args+=(-n "$name|$conversion|$tool" "$cmd")
      # The file the command writes (kwm writes its names in upper case, without the "!").
      out=$(grep -o -- "$name-out-[^ ]*" <<<"$cmd")
      [[ $tool == kwm ]] && out=${out%!} && out=${out^^}
      prepares+=(--prepare "sh -c 'sync; rm -f $out'")
    done
    echo "bench: $name input, ${#lines[@]} commands, $rounds rounds after a warm-up round" >&2
    rm -f "$results/$name".*.json
    # Before every timed command: sync, so that it starts with no writes of the commands
    # before it still pending, which the kernel's writeback would otherwise charge to
    # whichever tool runs next (SoX leaves 100 MB of them at the larger size); and its
    # output of the round before removed, so that every tool writes a new file. Overwriting
    # differs between the tools: cp truncates the old file and rewrites its freed memory at
    # once, kwm writes a new file beside the old one (which a failed run keeps) and renames
    # it over it. On a virtual machine that hands freed memory back to its host (as this
    # one's balloon driver does), memory taken anew is first touched through the host, at
    # about 3 ns a byte, which cost kwm 100 to 350 ms more on the 100 MB outputs, at random.
    for ((round = 0; round <= rounds; round++)); do
      hyperfine -N --runs 1 --style none "${prepares[@]}" \
        --export-json "$results/$name.$round.json" "${args[@]}" >/dev/null
    done
    rm -f "$results/$name.0.json"  # the warm-up round: caches, first writes of the outputs
  done

  # Samples each tool wrote from the SDS files: an SDS header states at most 4,194,303.
  : >"$results/sds-samples.txt"
  for name in small big; do
    for tool in kwm sox sf; do
      local out=$name-out-sw-$tool.wav
      [[ $tool == kwm ]] && out=${out^^}
      [[ -f $out ]] && echo "$name|$tool|$((($(stat -c %s "$out") - 44) / 2))" >>"$results/sds-samples.txt"
    done
  done

  # Peak memory (maximum resident set) of kwm per conversion and input size.
  : >"$results/memory.txt"
  for name in small big; do
    while IFS='|' read -r conversion tool cmd; do
      [[ $tool == kwm ]] || continue
      rss=$({ /usr/bin/time -v $cmd >/dev/null; } 2>&1 |
        awk -F': ' '/Maximum resident set size/ { print $2 }')
      echo "$name|$conversion|$rss" >>"$results/memory.txt"
    done < <(commands_for $name)
  done
  cd "$root"
  python3 bench/report.py converter "$results" "$small" "$big" | tee "$results/converter.md"
}

bench_sender() {
  "$build/make_wav" "$sender_samples" "$work/send.wav"
  rm -f "$work/SEND.SDS"
  (cd "$work" && "$kwm" send.wav send.sds >/dev/null)
  echo "bench: kwmsend, $sender_samples samples from WAV and SDS, with handshake and in open loop" >&2
  {
    for source in send.wav SEND.SDS; do
      "$build/sender_bench" "$build/kwmsend" "$work/$source" handshake
      "$build/sender_bench" "$build/kwmsend" "$work/$source" open
    done
  } >"$results/sender.txt"
  python3 bench/report.py sender "$results" | tee "$results/sender.md"
}

# Receiver: kwmrecv takes a dump of 16-bit samples from the sending sampler over a link
# paced at 31,250 baud, under handshake and in open loop.
bench_receiver() {
  local samples="${RECEIVER_SAMPLES:-100000}"
  cmake --build "$build" -j2 --target kwmrecv receiver_bench >/dev/null
  echo "bench: kwmrecv, $samples samples, with handshake and in open loop" >&2
  # Under handshake the benchmark also tells where the time beyond the floor goes.
  local turns="$results/receiver-turns.txt"
  {
    RECEIVER_BENCH_TURNS=1 "$build/receiver_bench" "$build/kwmrecv" "$samples" handshake \
      2>"$turns" || { cat "$turns" >&2; exit 1; }
    "$build/receiver_bench" "$build/kwmrecv" "$samples" open
  } >"$results/receiver.txt"
  python3 bench/report.py receiver "$results" | tee "$results/receiver.md"
}

# Resampling: 48 kHz to 44.1 kHz of a 2,000,000- and a 50,000,000-sample 16-bit WAV, kwm
# /RATE 44100 (libsoxr, very high quality) against SoX's rate -v (the same library and
# quality), interleaved as above; then the peak memory of both at both sizes.
bench_resample() {
  command -v sox >/dev/null || { echo "bench: sox is needed" >&2; exit 1; }
  local name samples rounds round tool cmd rss
  cd "$work"
  rm -f "$results"/resample.*.json
  : >"$results/resample-memory.txt"
  for name in small big; do
    samples=$([[ $name == small ]] && echo $small || echo $big)
    rounds=$([[ $name == small ]] && echo "$rounds_small" || echo "$rounds_big")
    [[ -f $name-48k.wav ]] || "$build/make_wav" "$samples" $name-48k.wav 48000
    local kwm_cmd="$kwm $name-48k.wav $name-r-kwm.wav! /RATE 44100"
    local sox_cmd="sox -V1 $name-48k.wav $name-r-sox.wav rate -v 44100"
    echo "bench: resample $name input, $rounds rounds after a warm-up round" >&2
    for ((round = 0; round <= rounds; round++)); do
      hyperfine -N --runs 1 --style none --export-json "$results/resample.$name.$round.json" \
        -n "$name|kwm" "$kwm_cmd" -n "$name|sox" "$sox_cmd" >/dev/null
    done
    rm -f "$results/resample.$name.0.json"
    for tool in kwm sox; do
      cmd=$([[ $tool == kwm ]] && echo "$kwm_cmd" || echo "$sox_cmd")
      rss=$({ /usr/bin/time -v $cmd >/dev/null; } 2>&1 |
        awk -F': ' '/Maximum resident set size/ { print $2 }')
      echo "$name|$tool|$rss" >>"$results/resample-memory.txt"
    done
  done
  cd "$root"
  python3 bench/report.py resample "$results" "$small" "$big" | tee "$results/resample.md"
}

# /AUTOLOOP on tones of 1, 10 and 60 s (44.1 kHz, 16-bit mono, 261.63 Hz at -6 dBFS, made
# by SoX), each round also SoX resampling the 10 s tone to 32 kHz and kwm's plain copy of
# it, side by side; the report checks the growth (60 s within 8 times 10 s: n·log n) and
# the 10 s row against SoX (within 2 times).
bench_loops() {
  command -v sox >/dev/null || { echo "bench: sox is needed" >&2; exit 1; }
  local rounds="${ROUNDS_LOOPS:-10}" round seconds
  cd "$work"
  rm -f "$results"/loops.*.json
  for seconds in 1 10 60; do
    [[ -f tone-$seconds.wav ]] ||
      sox -n -r 44100 -b 16 -c 1 tone-$seconds.wav synth $seconds sine 261.63 vol 0.5
  done
  echo "bench: /AUTOLOOP, $rounds rounds after a warm-up round" >&2
  for ((round = 0; round <= rounds; round++)); do
    hyperfine -N --runs 1 --style none --export-json "$results/loops.$round.json" \
      -n "1|kwm" "$kwm tone-1.wav loop-1.wav! /AUTOLOOP" \
      -n "10|kwm" "$kwm tone-10.wav loop-10.wav! /AUTOLOOP" \
      -n "60|kwm" "$kwm tone-60.wav loop-60.wav! /AUTOLOOP" \
      -n "10|sox" "sox -V1 tone-10.wav rate-10-sox.wav rate -v 32000" \
      -n "10|copy" "$kwm tone-10.wav copy-10.wav!" >/dev/null
  done
  rm -f "$results/loops.0.json"
  for seconds in 1 10 60; do
    "$kwm" tone-$seconds.wav loop-$seconds.wav! /AUTOLOOP | grep '^Loop found' |
      sed "s/^/$seconds s: /"
  done >"$results/loops-found.txt"
  cd "$root"
  python3 bench/report.py loops "$results" | tee "$results/loops.md"
}

case "$part" in
  converter) bench_converter ;;
  loops) bench_loops ;;
  resample) bench_resample ;;
  sender) bench_sender ;;
  receiver) bench_receiver ;;
  all)
    bench_converter
    echo
    bench_sender
    echo
    bench_receiver
    ;;
  *)
    echo "usage: bench/run.sh [converter|sender|receiver|resample|loops|all]" >&2
    exit 2
    ;;
esac
