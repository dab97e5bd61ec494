#!/usr/bin/env python3
"""Prints the table of ./scripts/bench from the files it left in its results folder.

A verdict ("met", "missed by ...") is given only where a goal compares figures measured in the
same run of the bench: this build against the base build run alternately with it, or two cases of
one build. A goal stated as a plain figure is printed beside the measured one, without a verdict.
"""
import glob
import json
import os
import re
import sys

results = sys.argv[1]
rows = []  # (group, case, size, figures)


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else None


def probe_report(text):
    """The figures of one run's probe report (milliseconds)."""
    out = {}
    m = re.search(r"\[perf\] play: frames=(\d+) p50=([\d.]+) p99=([\d.]+)", text)
    if m:
        out["frames"], out["p50"], out["p99"] = int(m[1]), float(m[2]), float(m[3])
    m = re.search(r"\[perf\] play processor time per frame \(all threads\): mean=([\d.]+)", text)
    if m:
        out["cpu"] = float(m[1])
    m = re.search(r"\[perf\] render schedule p50/p99 ms: total=([\d.]+)/", text)
    if m:
        out["render"] = float(m[1])
    out["passes"] = [(float(ms), path.split("/")[1])
                     for ms, path in re.findall(r"\[perf\]   ([\d.]+) (\S+/elapsed_gpu)", text)]
    # The start-up line comes at the end of the first match frame; the slow-frame lines after
    # it are the frames of the match (the first of them is that frame itself, its period the
    # start-up line's entry frame).
    lines = text.splitlines()
    for k, line in enumerate(lines):
        m = re.search(r"\[perf\] start-up: first match frame drawn ([\d.]+) ms .*"
                      r"\(entry frame ([\d.]+) ms", line)
        if not m:
            continue
        out["startup"], out["entry"] = float(m[1]), float(m[2])
        later = [(m2[1], float(m2[1])) for m2 in
                 (re.search(r"^\[perf\] frame \d+ period=([\d.]+)ms", l) for l in lines[k + 1:])
                 if m2]
        if later and later[0][0] == m[2]:
            later = later[1:]
        # Frames of 20 ms or less print no line: with none printed, the longest is at most that.
        out["longest_play"] = max((v for _, v in later), default=20.0)
        break
    return out


sizes = ("1280x720", "640x360")
looks = ("aa_off", "fxaa", "msaa4", "original", "enhanced", "ultra")
program = {}
for size in sizes:
    for look in looks:
        report = probe_report(read(os.path.join(results, f"probes-{look}-{size}.txt")))
        program[(look, size)] = report
        if "p50" not in report:
            if os.path.exists(os.path.join(results, f"probes-{look}-{size}.txt")):
                rows.append(("program", look, size, "no report"))
            continue
        passes = " ".join(f"{name}={ms:.1f}" for ms, name in report["passes"][:4])
        rows.append(("program", look, size,
                     f"frame p50 {report['p50']:6.1f}  p99 {report['p99']:6.1f}  "
                     f"cpu {report.get('cpu', 0):6.1f}  "
                     f"render p50 {report.get('render', 0):6.1f}  passes {passes}"))

# The alternated runs: WHO-CASE-RUN.txt for the builds "this" and "base".
runs = {}  # (who, case) -> [report]
for path in sorted(glob.glob(os.path.join(results, "*-*-*.txt"))):
    m = re.match(r"(this|base)-(.+)-(\d+)\.txt$", os.path.basename(path))
    if m:
        runs.setdefault((m[1], m[2]), []).append(probe_report(read(path)))
menu = {}  # who -> [cores]
for path in sorted(glob.glob(os.path.join(results, "menu-*-*.txt"))):
    m = re.match(r"menu-(this|base)-(\d+)\.txt$", os.path.basename(path))
    text = read(path).strip()
    if m and re.fullmatch(r"[\d.]+", text):
        menu.setdefault(m[1], []).append(float(text))


def figure(who, case, key):
    """The median of one figure over a build's runs of a case, and the runs' values."""
    values = [r[key] for r in runs.get((who, case), []) if key in r]
    return median(values), values


def listed(values, digits=1):
    return " ".join(f"{v:.{digits}f}" for v in values)


# The matches with eight bots and none of this build: the median of each one's runs.
for case, label in (("bots0-1280x720", "bots_0"), ("bots8-1280x720", "bots_8"),
                    ("bots8-640x360", "bots_8"), ("fxaa-1280x720", "bots_8_fxaa")):
    wall, walls = figure("this", case, "p50")
    cpu, cpus = figure("this", case, "cpu")
    if wall is None:
        if runs.get(("this", case)):
            rows.append(("program", label, case.split("-")[1], "no report"))
        continue
    text = f"frame p50 {wall:6.1f}  (median of {len(walls)}: {listed(walls)})"
    if cpu is not None:
        text += f"  cpu {cpu:6.1f}  (median of {len(cpus)}: {listed(cpus)})"
    rows.append(("program", label, case.split("-")[1], text))

names = {"0": "aa_off", "1": "fxaa", "2": "msaa4", "3": "original", "4": "ultra",
         "5": "msaa4_no_aniso"}
frame_bench = {}
sim_cpu = {}  # the other benchmarks' processor time per iteration (ms), by name
for path in sorted(glob.glob(os.path.join(results, "bench_*.json"))):
    try:
        data = json.load(open(path))
    except (OSError, ValueError):
        continue
    group = os.path.basename(path)[len("bench_"):-len(".json")]
    for b in data.get("benchmarks", []):
        if b.get("aggregate_name", "median") != "median":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        unit = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        ms = b["real_time"] * unit
        m = re.match(r"BM_ArenaFrame/look:(\d+)/w:(\d+)/h:(\d+)", name)
        if m:
            case, size = names.get(m[1], m[1]), f"{m[2]}x{m[3]}"
            frame_bench[(case, size)] = ms
            cpu = b.get("cpu_ms")
            rows.append((group, case, size, f"frame {ms:6.1f}" +
                         (f"  cpu {cpu:6.1f}" if cpu is not None else "")))
        else:
            name = re.sub(r"/(min_time|iterations|repeats):[^/]*", "", name)
            sim_cpu[name] = b["cpu_time"] * unit
            rows.append((group, name, "", f"{ms:.3f} ms"))

print("setup: " + "; ".join(read(os.path.join(results, "setup")).strip().splitlines()))
print()
print(f"{'group':<8} {'case':<44} {'size':<9} figures (ms)")
for group, case, size, figures in rows:
    print(f"{group:<8} {case:<44} {size:<9} {figures}")


def verdict(value, goal, unit, lower_is_better=True, strict=False):
    if lower_is_better:
        met = value < goal if strict else value <= goal
    else:
        met = value > goal if strict else value >= goal
    return "met" if met else f"missed by {abs(value - goal):.{2 if unit == 'x' else 1}f} {unit}"


has_base = any(who == "base" for who, _ in runs) or "base" in menu
print()
print("this build against the base, alternated runs (medians; base, this, this / base)"
      if has_base else "this build's figures (medians of its runs; run with --base for the ratios)")


def compare(what, case, key, scale=1.0, unit="ms", digits=1, goal=None):
    """One figure of both builds with the ratio; `goal` (a ratio and its text) gives a verdict."""
    this, these = figure("this", case, key)
    if this is None:
        return
    base, bases = figure("base", case, key)
    text = f"  {what}: "
    if base is not None:
        ratio = this / base if base else float("inf")
        text += (f"base {base * scale:.{digits}f} {unit} ({listed([v * scale for v in bases], digits)}), "
                 f"this {this * scale:.{digits}f} {unit} ({listed([v * scale for v in these], digits)}): "
                 f"{ratio:.2f}x")
        if goal:
            text += f" (goal at most {goal[0]:.2f}x{goal[1]}): {verdict(ratio, goal[0], 'x')}"
    else:
        text += f"{this * scale:.{digits}f} {unit} ({listed([v * scale for v in these], digits)})"
    print(text)


compare("8 bots, standard settings, 1280x720, processor time per frame", "bots8-1280x720", "cpu",
        goal=(0.65, ""))
compare("8 bots, standard settings, 640x360, processor time per frame", "bots8-640x360", "cpu",
        goal=(0.7, ""))
compare("8 bots, standard settings with FXAA, 1280x720, processor time per frame",
        "fxaa-1280x720", "cpu")
for who in ("base", "this"):
    fxaa, _ = figure(who, "fxaa-1280x720", "cpu")
    msaa, _ = figure(who, "bots8-1280x720", "cpu")
    if fxaa is not None and msaa:
        text = f"  FXAA against MSAA 4X, 8 bots, 1280x720, processor time per frame, {who}: " \
               f"{fxaa / msaa:.2f}x"
        if who == "this":
            text += f" (goal under 1x): {verdict(fxaa / msaa, 1.0, 'x', strict=True)}"
        print(text)
if menu.get("this"):
    this = median(menu["this"])
    text = "  idle menu in a window, processor use: "
    if menu.get("base"):
        base = median(menu["base"])
        text += (f"base {base:.3f} cores ({listed(menu['base'], 3)}), "
                 f"this {this:.3f} cores ({listed(menu['this'], 3)}): "
                 f"{this / base if base else float('inf'):.2f}x")
    else:
        text += f"{this:.3f} cores ({listed(menu['this'], 3)})"
    print(text + " (goal at most 0.1 core)")
for case, label in (("cold-standard", "standard settings"), ("cold-ultra", "ULTRA")):
    compare(f"cold start ({label}, empty shader cache), to the first match frame (goal under 5 s)",
            case, "startup", 0.001, "s", 2)
    compare(f"cold start ({label}), that first frame", case, "entry", 0.001, "s", 2)
    compare(f"cold start ({label}), longest frame of the match after it (goal under 0.1 s)",
            case, "longest_play", 0.001, "s", 3)
compare("warm start (standard settings, 8 bots), to the first match frame (goal under 1 s)",
        "bots8-1280x720", "startup", 0.001, "s", 2)
compare("warm start (standard settings, 8 bots), longest frame of the match after it",
        "bots8-1280x720", "longest_play", 0.001, "s", 3)

print()
print("goals within this build's runs")
big = program.get(("msaa4", "1280x720"), {})
off = program.get(("aa_off", "1280x720"), {})
if "p50" in big and "p50" in off:
    ratio = big["p50"] / off["p50"]
    print(f"  MSAA 4X against anti-aliasing off, 1280x720: {ratio:.2f}x (goal at most 2x): "
          f"{verdict(ratio, 2.0, 'x')}")
none_wall, _ = figure("this", "bots0-1280x720", "p50")
eight_wall, _ = figure("this", "bots8-1280x720", "p50")
if none_wall and eight_wall:
    rate = none_wall / eight_wall
    print(f"  8 bots against none, 1280x720 frame rate: {rate:.2f}x (goal at least 0.8x): "
          f"{verdict(rate, 0.8, 'x', lower_is_better=False)}")
none_cpu, _ = figure("this", "bots0-1280x720", "cpu")
eight_cpu, _ = figure("this", "bots8-1280x720", "cpu")
if none_cpu and eight_cpu:
    ratio = eight_cpu / none_cpu
    print(f"  8 bots against none, 1280x720, processor time per frame: {ratio:.2f}x "
          f"(goal at most 1.15x): {verdict(ratio, 1.15, 'x')}")

print()
print("figures with a goal of their own (no verdict: the goal is a fixed figure)")
if "p50" in big:
    bound = ", ".join(f"{name} {ms:.1f}" for ms, name in big["passes"][:3])
    print(f"  standard settings frame, 1280x720: {big['p50']:.1f} ms (goal under 16.7 ms); "
          f"largest passes: {bound}")
if ("msaa4", "1280x720") in frame_bench:
    print(f"  standard settings frame, 1280x720, benchmark (read back): "
          f"{frame_bench[('msaa4', '1280x720')]:.1f} ms (goal under 16.7 ms)")
# The simulation's frames on one core (the benchmarks run their schedules serially).
SIM_GOALS = (("BM_MatchFrame/16", "16 bots' simulation frame", 0.333),
             ("BM_FightFrame", "30 NPCs fighting 8 bots and the player, simulation frame", 0.333),
             ("BM_NpcChain30Fighting", "30 fighting NPCs' chain of systems", 0.7))
for name, what, goal in SIM_GOALS:
    if name in sim_cpu:
        print(f"  {what}, processor time on one core: {sim_cpu[name] * 1000:.0f} us "
              f"(goal under {goal * 1000:.0f} us)")
times = read(os.path.join(results, "demo-time")).split()
if len(times) == 2:
    print(f"  demo scripted shot, wall time: {float(times[1]) - float(times[0]):.1f} s "
          f"(goal within 5 s)")
print()
print("load before: " + read(os.path.join(results, "load-before")).strip())
print("load after:  " + read(os.path.join(results, "load-after")).strip())
