#!/usr/bin/env python3
"""Turns the rounds of bench/run.sh into the Markdown tables of the README.

Usage: report.py converter RESULTS_DIR SMALL_SAMPLES BIG_SAMPLES
       report.py sender RESULTS_DIR
       report.py receiver RESULTS_DIR
       report.py resample RESULTS_DIR SMALL_SAMPLES BIG_SAMPLES
       report.py loops RESULTS_DIR
For the converter RESULTS_DIR holds NAME.ROUND.json files from hyperfine (one run per
command per round), memory.txt (lines "name|conversion|max RSS in KB") and
sds-samples.txt (lines "name|tool|samples written from the SDS file"); for the sender
sender.txt (lines of sender_bench); for the receiver receiver.txt (lines of receiver_bench);
for the resampling resample.NAME.ROUND.json (commands named "name|tool") and
resample-memory.txt (lines "name|tool|max RSS in KB"); for the loop search
loops.ROUND.json (commands named "seconds|tool") and loops-found.txt.
"""
import glob
import json
import os
import statistics
import sys

CONVERSIONS = ["WAV>SDS", "SDS>WAV", "WAV>SMP", "SMP>WAV", "WAV>KWM", "WAV>AIFF",
               "WAV>FLAC", "FLAC>WAV", "WAV24>AIFF", "FLOAT>WAV", "STEREO>WAV", "AIFF>WAV"]
PEERS = ["sox", "sndfile"]
FLAC = {"WAV>FLAC", "FLAC>WAV"}  # also timed against the flac command (level 5)


def load_times(results, name):
    times = {}
    for path in sorted(glob.glob(os.path.join(results, f"{name}.*.json"))):
        with open(path) as f:
            for r in json.load(f)["results"]:
                _, conversion, tool = r["command"].split("|")
                times.setdefault((conversion, tool), []).extend(r["times"])
    return {key: statistics.median(values) for key, values in times.items()}


def ms(seconds):
    return f"{seconds * 1000:.0f} ms" if seconds >= 0.1 else f"{seconds * 1000:.1f} ms"


def speed_table(results, name, samples, unequal=(), peer_goal=True, cp_goal=True):
    """unequal: conversions whose tools did unequal work; their ratios are bracketed.
    peer_goal, cp_goal: whether the goals against the peers and against cp hold at this
    size (the peers at 2,000,000 samples, cp at 50,000,000 where start-up no longer counts);
    the table shows every ratio either way."""
    med = load_times(results, name)
    rounds = len(glob.glob(os.path.join(results, f"{name}.*.json")))
    lines = [
        f"**{samples:,} samples** (16-bit mono; the last four rows from SoX's 24-bit, float, stereo and AIFF copies of that input; median of {rounds} interleaved rounds)",
        "",
        "| Conversion | kwm | SoX | sndfile-convert | flac | cp (floor) | dd (read, write) | kwm / faster peer | kwm / flac | kwm / cp | kwm / dd |",
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    verdicts = []
    for conversion in CONVERSIONS:
        k = med.get((conversion, "kwm"))
        cp = med.get((conversion, "cp"))
        if k is None:
            continue
        cells = [conversion, ms(k)]
        peers = []
        for peer in PEERS:
            t = med.get((conversion, peer))
            cells.append(ms(t) if t is not None else "cannot")
            if t is not None:
                peers.append(t)
        flac = med.get((conversion, "flac"))
        cells.append(ms(flac) if flac is not None else "")
        cells.append(ms(cp))
        dd = med.get((conversion, "dd"))
        cells.append(ms(dd) if dd is not None else "")
        bracket = (lambda text: f"({text})") if conversion in unequal else (lambda text: text)
        if peers:
            ratio = k / min(peers)
            cells.append(bracket(f"{ratio:.2f}"))
            if peer_goal:
                verdicts.append(f"{conversion}: kwm/peer {ratio:.2f} "
                                f"({'met' if ratio <= 1 else 'NOT met'}, goal <= 1"
                                f"{'; unequal work, see the note' if conversion in unequal else ''})")
        else:
            cells.append("no peer")
        cells.append(f"{k / flac:.2f}" if flac is not None else "")
        if flac is not None:
            verdicts.append(f"{conversion}: kwm/flac {k / flac:.2f} "
                            f"({'met' if k / flac <= 1.1 else 'NOT met'}, goal <= 1.1)")
        cells.append(bracket(f"{k / cp:.2f}"))
        cells.append(bracket(f"{k / dd:.2f}") if dd is not None else "")
        if cp_goal and conversion not in FLAC:
            verdicts.append(f"{conversion}: kwm/cp {k / cp:.2f} "
                            f"({'met' if k / cp <= 1.3 else 'NOT met'}, goal <= 1.3)")
        lines.append("| " + " | ".join(cells) + " |")
    return lines, verdicts


def memory_table(results, small, big):
    rss = {}
    with open(os.path.join(results, "memory.txt")) as f:
        for line in f:
            name, conversion, kb = line.strip().split("|")
            rss[(name, conversion)] = int(kb)
    lines = [
        "Peak memory of kwm (maximum resident set, /usr/bin/time -v):",
        "",
        f"| Conversion | {small:,} samples | {big:,} samples |",
        "|---|---:|---:|",
    ]
    def shown(kb):
        return f"{kb / 1024:.1f} MB" if kb is not None else "not made"

    for conversion in CONVERSIONS:
        a, b = rss.get(("small", conversion)), rss.get(("big", conversion))
        if a is not None or b is not None:
            lines.append(f"| {conversion} | {shown(a)} | {shown(b)} |")
    return lines


def refusal_note(results, name, samples):
    """A note for every kind kwm refused to make from the input of this size."""
    path = os.path.join(results, "refused.txt")
    kinds = []
    if os.path.exists(path):
        with open(path) as f:
            kinds = [k for n, k in (line.strip().split("|") for line in f if line.strip())
                     if n == name]
    return [f"No {kind} rows: kwm refuses to write {samples:,} samples as {kind}"
            f"{' (its dump header states at most 2,097,151 samples)' if kind == 'SDS' else ''}, "
            f"and the peers are not timed on a conversion kwm does not do." for kind in kinds] + (
                [""] if kinds else [])


def sds_footnote(results, name, samples):
    """A note when the SDS file could not state the input's length."""
    counts = {}
    path = os.path.join(results, "sds-samples.txt")
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                n, tool, written = line.strip().split("|")
                if n == name:
                    counts[tool] = int(written)
    if not counts or all(c == samples for c in counts.values()):
        return []
    shown = ", ".join(f"{TOOLS.get(t, t)} {c:,}" for t, c in counts.items())
    return [
        f"SDS>WAV here: the 21-bit length field of an SDS dump header cannot state "
        f"{samples:,} samples, so every tool converts only what the header states "
        f"(samples written: {shown}); its ratios, in brackets, compare unequal work.",
        "",
    ]


TOOLS = {"kwm": "kwm", "sox": "SoX", "sf": "sndfile-convert"}


def converter(results, small, big):
    out, verdicts = [], []
    for name, samples in (("small", small), ("big", big)):
        note = sds_footnote(results, name, samples)
        lines, v = speed_table(results, name, samples, {"SDS>WAV"} if note else (),
                               peer_goal=name == "small", cp_goal=name == "big")
        out += lines + [""] + note + refusal_note(results, name, samples)
        verdicts += [f"{samples:,} samples, {x}" for x in v]
    out += memory_table(results, small, big) + [""]
    print("\n".join(out))
    print("Goals:")
    for v in verdicts:
        print(f"- {v}")


def sender(results):
    rows = []
    with open(os.path.join(results, "sender.txt")) as f:
        for line in f:
            mode, packets, nbytes, wire, span, wall, cpu, floor = line.strip().split("|")
            rows.append((mode, int(packets), int(nbytes), float(wire), float(span),
                         float(wall), float(cpu), float(floor)))
    print("kwmsend to the simulated sampler at 31,250 baud (3,125 bytes/s each way):")
    print()
    print("| Mode | Packets | Dump bytes | Wire time | Dump wall time | Dump / wire "
          "| Floor / wire | Run wall time | Sender CPU | CPU / wall |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for mode, packets, nbytes, wire, span, wall, cpu, floor in rows:
        print(f"| {mode} | {packets} | {nbytes:,} | {wire:.2f} s | {span:.2f} s "
              f"| {span / wire:.3f} | {f'{floor / wire:.3f}' if floor else '-'} "
              f"| {wall:.2f} s | {cpu * 1000:.0f} ms | {100 * cpu / wall:.1f}% |")
    print()
    print("Floor: the wire time of the dump and of the sampler's replies plus the two 50 ms "
          "pauses after the dump header's 0xF0 and 0xF7. Under handshake a step of 600 "
          "samples need only last 50 ms, which the link's own time covers, so no later step "
          "pauses; the 50 ms pause before the first step is not in the floor.")
    print()
    print("Goals:")
    for mode, packets, nbytes, wire, span, wall, cpu, floor in rows:
        if mode.startswith("handshake"):
            r = span / wire
            print(f"- {mode}: dump wall / wire time {r:.3f} "
                  f"({'met' if r <= 1.1 else 'NOT met'}, goal <= 1.1; "
                  f"the floor alone is {floor / wire:.3f})")
        share = 100 * cpu / wall
        print(f"- {mode}: sender CPU {share:.1f}% of wall time "
              f"({'met' if share < 2 else 'NOT met'}, goal < 2%)")


def receiver(results):
    rows = []
    with open(os.path.join(results, "receiver.txt")) as f:
        for line in f:
            mode, packets, nbytes, wire, span, floor, wall, cpu = line.strip().split("|")
            rows.append((mode, int(packets), int(nbytes), float(wire), float(span),
                         float(floor), float(wall), float(cpu)))
    print("kwmrecv from the sending sampler at 31,250 baud (3,125 bytes/s each way):")
    print()
    print("| Mode | Packets | Dump bytes | Wire time | Dump wall time | Dump / wire "
          "| Floor / wire | Run wall time | Receiver CPU | CPU / wall |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for mode, packets, nbytes, wire, span, floor, wall, cpu in rows:
        print(f"| {mode} | {packets} | {nbytes:,} | {wire:.2f} s | {span:.2f} s "
              f"| {span / wire:.3f} | {floor / wire:.3f} "
              f"| {wall:.2f} s | {cpu * 1000:.0f} ms | {100 * cpu / wall:.2f}% |")
    print()
    print("Dump wall time: from the Dump Request reaching the sampler to the last packet's "
          "ACK reaching it. Floor: the wire time of the dump, and under handshake also of "
          "the replies the sampler waits for.")
    print()
    turns = os.path.join(results, "receiver-turns.txt")
    parts = []
    if os.path.exists(turns):
        with open(turns) as f:
            parts = [line.strip().split("|") for line in f if line.count("|") == 6]
    if parts:
        beyond = [span - floor for mode, _, _, _, span, floor, _, _ in rows
                  if mode == "handshake"]
        print(f"Where the time beyond the floor goes under handshake ({parts[0][0]} turns of "
              "the sampler's message out and the reply back"
              + (f"; {beyond[0]:.3f} s in all" if beyond else "") + "):")
        print()
        print("| Part | Median | Mean | 99% | Max | Total |")
        print("|---|---:|---:|---:|---:|---:|")
        names = {"late": "the sampler's last byte written after its due time",
                 "answer": "from there to the reply's first byte read back "
                           "(pseudo-terminal both ways and kwmrecv)"}
        for _, part, median, mean, p99, top, total in parts:
            print(f"| {names.get(part, part)} | {median} us | {mean} us | {p99} us "
                  f"| {top} us | {float(total):.3f} s |")
        print()
    print("Goals:")
    for mode, packets, nbytes, wire, span, floor, wall, cpu in rows:
        r = span / wire
        print(f"- {mode}: dump wall / wire time {r:.3f} "
              f"({'met' if r <= 1.05 else 'NOT met'}, goal <= 1.05; floor {floor / wire:.3f})")
        share = 100 * cpu / wall
        print(f"- {mode}: receiver CPU {share:.2f}% of wall time "
              f"({'met' if share < 2 else 'NOT met'}, goal < 2%)")


def resample(results, small, big):
    times = {}
    for path in sorted(glob.glob(os.path.join(results, "resample.*.json"))):
        with open(path) as f:
            for r in json.load(f)["results"]:
                times.setdefault(tuple(r["command"].split("|")), []).extend(r["times"])
    med = {key: statistics.median(values) for key, values in times.items()}
    rss = {}
    with open(os.path.join(results, "resample-memory.txt")) as f:
        for line in f:
            name, tool, kb = line.strip().split("|")
            rss[(name, tool)] = int(kb)
    print("48 kHz to 44.1 kHz, 16-bit mono WAV: kwm /RATE 44100 against sox rate -v 44100")
    print("(medians; peak memory is the maximum resident set of /usr/bin/time -v).")
    print()
    print("| Samples | kwm | sox | kwm / sox | kwm memory | sox memory |")
    print("|---:|---:|---:|---:|---:|---:|")
    for name, samples in (("small", small), ("big", big)):
        k, x = med.get((name, "kwm")), med.get((name, "sox"))
        if k is None or x is None:
            continue
        print(f"| {samples:,} | {ms(k)} | {ms(x)} | {k / x:.2f} | "
              f"{rss[(name, 'kwm')] / 1024:.1f} MB | {rss[(name, 'sox')] / 1024:.1f} MB |")


def loops(results):
    times = {}
    for path in sorted(glob.glob(os.path.join(results, "loops.*.json"))):
        with open(path) as f:
            for r in json.load(f)["results"]:
                times.setdefault(tuple(r["command"].split("|")), []).extend(r["times"])
    med = {key: statistics.median(values) for key, values in times.items()}
    print("kwm /AUTOLOOP on a 44.1 kHz 16-bit mono tone (261.63 Hz), each time the whole run:")
    print("reading, the search, writing. Beside it, sox rate -v 32000 and kwm's plain copy of")
    print("the 10 s file (medians).")
    print()
    print("| Tone | kwm /AUTOLOOP | against 10 s | sox rate -v 32000 | kwm copy |")
    print("|---:|---:|---:|---:|---:|")
    ten = med.get(("10", "kwm"))
    for seconds in ("1", "10", "60"):
        k = med.get((seconds, "kwm"))
        if k is None:
            continue
        sox = med.get((seconds, "sox"))
        copy = med.get((seconds, "copy"))
        print(f"| {seconds} s | {ms(k)} | {k / ten:.2f} | {ms(sox) if sox else ''} | "
              f"{ms(copy) if copy else ''} |")
    print()
    growth = med[("60", "kwm")] / ten
    print(f"- 60 s against 10 s: {growth:.2f} times "
          f"({'met' if growth <= 8 else 'NOT met'}, goal <= 8: n·log n or better)")
    against = ten / med[("10", "sox")]
    print(f"- 10 s against sox rate -v 32000: {against:.2f} times "
          f"({'met' if against <= 2 else 'NOT met'}, goal <= 2)")
    found = os.path.join(results, "loops-found.txt")
    if os.path.exists(found):
        print()
        with open(found) as f:
            for line in f:
                print(f"    {line.rstrip()}")


def main():
    if sys.argv[1] == "loops":
        loops(sys.argv[2])
    elif sys.argv[1] == "resample":
        resample(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1] == "converter":
        converter(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif sys.argv[1] == "receiver":
        receiver(sys.argv[2])
    else:
        sender(sys.argv[2])


if __name__ == "__main__":
    main()
