"""The engine runs without the interpreter lock: analyses on two Python
threads at once give the sequential results and take well under twice the
time of one."""

import os
import signal
import threading
import time

import pytest

import pctdiff

# The calibrated intervals of this run reach beyond the test's, and say so.
pytestmark = pytest.mark.filterwarnings("ignore::pctdiff.PctdiffWarning")

KEYWORDS = dict(time="time", status="status", group="trt", covariates=["karno", "diagtime", "age", "prior"],
                event_value=2, p=[0.5, 0.25], at=["mean", "marginal"], interval="calibrated",
                bootstrap=2000, seed=11, threads=1)


def on_threads(frame, copies):
    results = [None] * copies
    failures = []

    def run(k):
        try:
            results[k] = pctdiff.analyse(frame, **KEYWORDS).to_dict()
        except Exception as error:  # noqa: BLE001 - reported below
            failures.append(error)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(copies)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures, failures
    return results


def test_two_threads_give_the_sequential_results_at_once(veteran):
    # The best of three tries of each, so that a busy machine does not
    # decide; one analysis takes about a second on one core.
    single = []
    double = []
    expected = None
    for _ in range(3):
        started = time.perf_counter()
        expected = pctdiff.analyse(veteran, **KEYWORDS).to_dict()
        single.append(time.perf_counter() - started)
        started = time.perf_counter()
        results = on_threads(veteran, 2)
        double.append(time.perf_counter() - started)
        assert results == [expected, expected]
        if min(double) < 1.5 * min(single):
            break
    assert min(double) < 1.5 * min(single), (single, double)


def test_the_interpreter_runs_while_the_engine_does(veteran):
    # The main thread goes on running while an analysis runs on another: the
    # longest pause between two of its steps is a small part of the
    # analysis's time (holding the lock, the engine would pause it for all
    # of it).
    done = threading.Event()
    thread = threading.Thread(target=lambda: (pctdiff.analyse(veteran, **KEYWORDS), done.set()))
    started = time.perf_counter()
    last = started
    longest = 0.0
    thread.start()
    while not done.is_set():
        now = time.perf_counter()
        longest = max(longest, now - last)
        last = now
    thread.join()
    assert longest < 0.5 * (last - started), (longest, last - started)


def test_ctrl_c_stops_a_calibrated_run_on_the_main_thread(veteran):
    # SIGINT while the bootstrap runs: KeyboardInterrupt between replicates,
    # long before the run would end, and the next run is whole.
    keywords = {**KEYWORDS, "p": 0.5, "at": "mean", "bootstrap": 200000}
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    started = time.perf_counter()
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            pctdiff.analyse(veteran, **keywords)
    finally:
        # A run that failed before the signal must not leave it to strike
        # the next test.
        timer.cancel()
        timer.join()
    assert time.perf_counter() - started < 10
    assert pctdiff.analyse(veteran, **{**keywords, "bootstrap": 100}).to_frame()["status"][0] == "ok"
