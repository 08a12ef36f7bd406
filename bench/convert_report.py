"""Lines of the whole-process conversion benchmarks (bench/convert*.sh).

  convert_report.py row TIMES PEAK NAME RESULT RATIOS PEAKS
      one line from hyperfine's JSON (ours first, the floor second) and the
      peak KiB written by /usr/bin/time -f %M; appends the ratio and the peak
      in MB to the files RATIOS and PEAKS
  convert_report.py summary RATIOS PEAKS NOUN
      the median and largest ratio and the largest peak
"""
import json
import statistics
import sys


def row(times, peak, name, result, ratios, peaks):
    r = json.load(open(times))["results"]
    ours, floor = r[0]["median"] * 1000, r[1]["median"] * 1000
    mb = int(open(peak).read().split()[-1]) / 1024
    print(f"{name:44s} {ours:9.1f} {floor:9.1f} {ours / floor:6.2f} {mb:8.1f}  {result}")
    open(ratios, "a").write(f"{ours / floor}\n")
    open(peaks, "a").write(f"{mb}\n")


def summary(ratios, peaks, noun):
    r = [float(x) for x in open(ratios)]
    p = [float(x) for x in open(peaks)]
    print(f"median ratio {statistics.median(r):.2f} (max {max(r):.2f}) over {len(r)} {noun}; "
          f"largest peak {max(p):.1f} MB")


if __name__ == "__main__":
    {"row": row, "summary": summary}[sys.argv[1]](*sys.argv[2:])
