#!/usr/bin/env python3
"""Turns hashtable-check's Gradescope results.json into the result that
GitHub Classroom's autograding reporter reads: a line result=BASE64 for
$GITHUB_OUTPUT, BASE64 being the JSON {"version": 1, "status", "max_score",
"tests": [{"name", "status", "score", "message"}]}, pass or fail per session
and for the whole, error where the checker could not grade (its exit status
above 1, or no results.json).

Usage: classroom_result.py RESULTS_JSON CHECKER_STATUS
"""
import base64
import json
import sys


def classroom(results, status):
    tests = results.get("tests", [])
    out = []
    for test in tests:
        passed = test.get("status") == "passed"
        out.append({
            "name": test["name"],
            "status": "pass" if passed else "fail",
            "score": test.get("score", 0),
            "message": test.get("output", ""),
            "test_code": "",
            "filename": "",
            "line_no": 0,
            "execution_time": "",
        })
    if status > 1:
        overall = "error"
    else:
        overall = "pass" if out and all(t["status"] == "pass" for t in out) else "fail"
    return {
        "version": 1,
        "status": overall,
        "max_score": sum(t.get("max_score", 0) for t in tests),
        "tests": out,
    }


def main():
    path, status = sys.argv[1], int(sys.argv[2])
    try:
        with open(path, encoding="utf-8") as f:
            results = json.load(f)
    except (OSError, ValueError):
        results, status = {}, max(status, 2)
    encoded = json.dumps(classroom(results, status)).encode("utf-8")
    print("result=" + base64.b64encode(encoded).decode("ascii"))


if __name__ == "__main__":
    main()
