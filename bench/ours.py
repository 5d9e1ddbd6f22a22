"""Runs one of our benchmarks with its inputs dumped for the numpy comparisons."""
import json
import os
import subprocess


def run_ours(build, program, name, dump_folder, min_time):
    """Runs benchmark `name` of bench/`program`, dumping its arrays into dump_folder; answers
    its real time per iteration in ms."""
    out = subprocess.run(
        [os.path.join(build, "bench", program), "--benchmark_filter=" + name,
         "--benchmark_format=json", "--benchmark_min_time=" + str(min_time)],
        env=dict(os.environ, QN2_BENCH_DUMP=dump_folder), check=True, capture_output=True,
        text=True)
    ours = json.loads(out.stdout)["benchmarks"][0]
    return ours["real_time"] if ours["time_unit"] == "ms" else ours["real_time"] / 1e6
