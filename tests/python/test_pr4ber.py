"""The Python module against the engine and the command line: the same
counts as pr4ber for the same settings, the engine's own samples, Ctrl-C
during a run, and the command line's messages for bad arguments."""

import json
import os
import signal
import subprocess
import threading
import time

import numpy as np
import pytest

import pr4ber

PROGRAM = os.environ["PR4BER_PROGRAM"]


def run_program(*arguments):
    return subprocess.run([PROGRAM, *arguments], capture_output=True, text=True, timeout=120)


def file_counts(path):
    """(SNR, detector) -> (bits, errors, events) of a JSON file of pr4ber's."""
    with open(path) as f:
        document = json.load(f)
    return {
        (point["snr_db"], d["detector"]): (d["bits"], d["errors"], d["events"])
        for point in document["results"]
        for d in point["detectors"]
    }


def result_counts(result):
    return {
        (snr, name): (int(result.bits[name][i]), int(result.errors[name][i]), int(result.events[name][i]))
        for name in result.detectors
        for i, snr in enumerate(result.snr)
    }


# Each a short run through a different part of the engine: plain Monte Carlo
# with a fault, importance sampling beyond it, and the Lorentzian channel.
RUNS = {
    "monte-carlo": ["--snr", "14,16", "--max-bits", "3e6", "--errors", "300", "--dc-offset", "10"],
    "auto": ["--snr", "15,21", "--method", "auto", "--detectors", "threshold,viterbi", "--max-bits", "4e6"],
    "lorentzian": ["--snr", "22", "--channel", "lorentzian", "--density", "2.5", "--max-bits", "2e6",
                   "--seed", "7"],
}


@pytest.mark.parametrize("arguments", RUNS.values(), ids=RUNS.keys())
def test_a_file_of_either_is_read_by_the_other_with_the_same_counts(tmp_path, arguments):
    written = tmp_path / "program.json"
    assert run_program(*arguments, "--threads", "2", "--quiet", "--json", str(written)).returncode == 0
    expected = file_counts(written)
    assert sum(errors for _, errors, _ in expected.values()) > 0

    # pr4ber's file, read by the module: the same counts on another number of threads.
    settings = pr4ber.load(written)
    result = pr4ber.run(config=written, threads=1)
    assert result_counts(result) == expected
    assert result_counts(settings.run()) == expected

    # The module's file, read by pr4ber.
    module_file, again = tmp_path / "module.json", tmp_path / "again.json"
    result.to_json(module_file)
    assert file_counts(module_file) == expected
    assert run_program("--config", str(module_file), "--quiet", "--json", str(again)).returncode == 0
    assert file_counts(again) == expected


def test_a_result_gives_the_table_the_csv_and_the_intervals_of_pr4ber(tmp_path):
    result = pr4ber.run(snr="14:15:1", detectors=["threshold", "viterbi"], max_bits=1e6, threads=2)
    assert list(result.snr) == [14, 15] and result.detectors == ["threshold", "viterbi"]
    assert not result.interrupted and not result.incomplete.any()
    for name in result.detectors:
        errors, bits = result.errors[name], result.bits[name]
        np.testing.assert_allclose(result.ber[name], errors / bits)
        assert (result.low[name] < result.ber[name]).all() and (result.ber[name] < result.high[name]).all()
        # The clean channel's theory, within the rate's own interval widened a little.
        assert (result.theory[name] > 0.7 * result.low[name]).all()
        assert (result.theory[name] < 1.3 * result.high[name]).all()
    assert np.isnan(result.predicted["threshold"]).all() and (result.predicted["viterbi"] > 0).all()
    one = result["viterbi"]
    assert list(one["snr"]) == [14, 15] and list(one["method"]) == ["monte-carlo"] * 2
    assert "Viterbi" in str(result) and str(result).count("\n") > 10

    result.to_csv(tmp_path / "r.csv")
    program = tmp_path / "p.csv"
    assert run_program("--config", str(_saved(result, tmp_path)), "--quiet", "--csv", str(program)).returncode == 0
    columns = lambda path: [line.split(",")[:6] for line in path.read_text().splitlines()]
    assert columns(tmp_path / "r.csv") == columns(program)
    try:
        frame = result.to_pandas()
    except ImportError:
        return
    assert list(frame["detector"]) == ["threshold", "viterbi"] * 2
    assert list(frame["errors"]) == [result.errors[d][i] for i in range(2) for d in result.detectors]


def _saved(result, folder):
    path = folder / "saved.json"
    result.to_json(path)
    return path


def test_samples_are_the_engines_own():
    bits = 3 * 65536 + 1000
    s = pr4ber.samples(bits, 14, seed=5)
    assert s.data.shape == s.written.shape == s.samples.shape == s.noise.shape == (bits,)
    assert sorted(s.decisions) == ["sliding", "threshold", "viterbi"]

    # The same seed gives the engine's counts on those bits, block by block.
    result = pr4ber.run(snr=[14], seed=5, max_bits=bits, errors=1e12, threads=2)
    for name, decided in s.decisions.items():
        score = pr4ber.score(decided, s.data)
        assert (score.bits, score.errors, score.events) == (
            result.bits[name][0], result.errors[name][0], result.events[name][0])
        assert score.low < score.ber < score.high

    # A fixed threshold in numpy decides exactly as the engine's.
    np.testing.assert_array_equal((np.abs(np.trunc(s.samples)) >= 50).astype(np.uint8), s.decisions["threshold"])

    # The data are the written bits' differences two apart, the samples the
    # written bits' levels plus the noise (away from the clip at 158), and the
    # noise has the point's sigma; each block's first two bits reach into its
    # unseen warm-up.
    c = s.written.astype(int)
    inside = np.ones(bits, bool)
    inside[np.arange(0, bits, 65536)[:, None] + [0, 1]] = False
    k = np.flatnonzero(inside)
    np.testing.assert_array_equal(s.data[k], c[k] ^ c[k - 2])
    unclipped = k[np.abs(s.samples[k]) < 158]
    assert len(unclipped) > 0.99 * len(k)
    np.testing.assert_allclose(s.samples[unclipped] - s.noise[unclipped], 100 * (c[unclipped] - c[unclipped - 2]),
                               atol=1e-3)
    assert abs(np.std(s.noise) / s.sigma - 1) < 0.02

    # Any block of the point, alone.
    later = pr4ber.samples(1000, 14, seed=5, block=3, detectors=["viterbi"])
    np.testing.assert_array_equal(later.samples, s.samples[3 * 65536:])
    np.testing.assert_array_equal(later.decisions["viterbi"], s.decisions["viterbi"][3 * 65536:])


def test_the_noise_predictive_detectors_take_their_order_and_decide_the_engines_samples():
    result = pr4ber.run(snr=[14], detectors=["viterbi", "npml", "ddnpml"], predictor_order=3, max_bits=2e5,
                        threads=2)
    assert result.detectors == ["viterbi", "npml", "ddnpml"]
    # White noise leaves nothing to predict: NPML errs as Viterbi on the same samples.
    viterbi, npml = result.errors["viterbi"][0], result.errors["npml"][0]
    assert viterbi > 50 and abs(int(npml) - int(viterbi)) < 0.25 * viterbi
    s = pr4ber.samples(100000, 14, detectors=["npml"], predictor_order=3)
    assert pr4ber.score(s.decisions["npml"], s.data).errors > 0
    assert pr4ber.score(s.decisions["npml"], s.data).ber < 3e-3


def test_score_counts_events_within_a_block_and_never_across():
    data = np.zeros(40, np.uint8)
    decided = data.copy()
    decided[[3, 5, 21, 38]] = 1  # each at most 16 bits after the last but 38: two events
    whole = pr4ber.score(decided, data, block=0)
    assert (whole.errors, whole.events) == (4, 2)
    split = pr4ber.score(decided, data, block=20)  # 5 and 21 now in different stretches
    assert (split.errors, split.events, list(split.where)) == (4, 3, [3, 5, 21, 38])
    assert pr4ber.score(decided.astype(bool), data).errors == 4


def test_ctrl_c_during_a_run_returns_the_points_finished_and_the_one_cut_short():
    calls = []
    # 14 dB finishes within a second; at 40 dB no detector errs, so the point
    # would run to 1e15 bits.
    timer = threading.Timer(1.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    started = time.monotonic()
    try:
        result = pr4ber.run(snr=[14, 40], max_bits=1e15, threads=2, progress=calls.append)
    finally:
        timer.cancel()
    assert time.monotonic() - started < 30
    assert result.interrupted and list(result.incomplete) == [False, True]
    assert result.stop["viterbi"][1] == "interrupted" and result.bits["viterbi"][1] > 0
    assert result.errors["viterbi"][0] >= 100
    assert calls and calls[-1]["point"] == 2 and calls[-1]["points"] == 2 and calls[-1]["snr"] == 40
    assert calls[-1]["bits"] > 0 and set(calls[-1]["errors"]) == {"sliding", "threshold", "viterbi"}


def test_progress_true_draws_a_tqdm_bar_that_ends_at_the_points_run(capsys):
    pytest.importorskip("tqdm")
    pr4ber.run(snr=[14, 15], max_bits=1e6, threads=2, progress=True)
    bar = capsys.readouterr().err.split("\r")[-1]
    assert bar.startswith("pr4ber: 100%") and "2/2" in bar


def test_an_exception_in_the_progress_callable_stops_the_run_and_propagates():
    def fail(info):
        raise RuntimeError("seen enough")

    with pytest.raises(RuntimeError, match="seen enough"):
        pr4ber.run(snr=[40], max_bits=1e15, threads=1, progress=fail)


# Keyword arguments beside the command line that says the same: the module's
# message is pr4ber's.
BAD_VALUES = [
    (dict(snr=[70]), ["--snr", "70"]),
    (dict(snr=[]), ["--snr", ""]),
    (dict(snr="14:20:-1"), ["--snr", "14:20:-1"]),
    (dict(detectors=["viterbi", "viterby"]), ["--detectors", "viterbi,viterby"]),
    (dict(method="auto", errors=100), ["--method", "auto", "--errors", "100"]),
    (dict(method="fast"), ["--method", "fast"]),
    (dict(errors=100, precision=0.1), ["--errors", "100", "--precision", "0.1"]),
    (dict(max_bits=-1), ["--max-bits", "-1"]),
    (dict(max_bits="lots"), ["--max-bits", "lots"]),
    (dict(seed=2**32), ["--seed", "4294967296"]),
    (dict(density=2.5), ["--density", "2.5"]),
    (dict(channel="lorentzian", density=9), ["--channel", "lorentzian", "--density", "9"]),
    (dict(wander=(10,)), ["--wander", "10"]),
    (dict(phase=0.7), ["--phase", "0.7"]),
    (dict(config="/no/such/file.json"), ["--config", "/no/such/file.json"]),
]


@pytest.mark.parametrize("keywords,arguments", BAD_VALUES, ids=[a[0] for _, a in BAD_VALUES])
def test_a_bad_value_raises_value_error_with_the_command_lines_message(keywords, arguments):
    program = run_program(*arguments)
    assert program.returncode == 2
    message = program.stderr.strip().removeprefix("pr4ber: ")
    with pytest.raises(ValueError) as raised:
        pr4ber.run(**keywords)
    assert str(raised.value) == message


@pytest.mark.parametrize("call", [
    lambda: pr4ber.run(max_bits=[1e6, 2e6]),
    lambda: pr4ber.run(errors=True),
    lambda: pr4ber.run(snr={"a": 1}.keys(), seed=object()),
    lambda: pr4ber.run(stop_at_zero=1),
    lambda: pr4ber.run(snrs=[14]),
    lambda: pr4ber.run(14),
    lambda: pr4ber.run(progress="yes"),
    lambda: pr4ber.samples(1.5, 14),
    lambda: pr4ber.samples(1000, 14, errors=10),
    lambda: pr4ber.score(np.zeros(4), np.zeros(4, np.uint8)),
], ids=["list for one value", "bool for a count", "object", "int for a flag", "unknown keyword",
        "positional", "progress not callable", "fraction of bits", "run keyword to samples", "float bits"])
def test_a_value_of_the_wrong_type_raises_type_error(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("call,message", [
    (lambda: pr4ber.samples(0, 14), "bits 0 lies outside 1 to 100000000"),
    (lambda: pr4ber.samples(1000, 99), "--snr 99 lies outside -10 to 60 dB"),
    (lambda: pr4ber.score(np.zeros(3, int), np.zeros(4, int)), "decisions and data differ in length (3 against 4)"),
    (lambda: pr4ber.score(np.full(3, 2), np.zeros(3, int)), "decisions holds values other than 0 and 1"),
])
def test_bad_samples_and_scores_raise_value_error(call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert str(raised.value) == message


def test_help_reads_like_the_manual():
    import inspect
    assert "max_bits" in inspect.signature(pr4ber.run).parameters
    for function in (pr4ber.run, pr4ber.samples, pr4ber.score, pr4ber.load):
        assert len(function.__doc__) > 200
    assert "KeyboardInterrupt" in pr4ber.run.__doc__
