"""The same study through pctdiff.analyse and through `pctdiff analyse
--format csv/json`: every field the same, to the last bit, for numbers,
factors and missing values, the calibrated interval with a seed, a failed
bootstrap and a refused query; from a data frame and from the file."""

import os
import re
import warnings

import numpy as np
import pandas as pd
import pytest

import pctdiff
from conftest import assert_frame_is_csv, assert_same_json

COVARIATES = ["karno", "diagtime", "age", "prior"]


def cli_args(path, covariates, *extra):
    return [path, "--time", "time", "--status", "status", "--group", "trt",
            "--covariates", ",".join(covariates) if covariates else "none", *extra]


def both_formats(analyse_cli, args):
    return analyse_cli(*args, "--format", "csv"), analyse_cli(*args, "--format", "json")


def test_numeric_covariates_from_a_frame_and_from_the_file(veteran, examples, analyse_cli):
    path = os.path.join(examples, "veteran.csv")
    args = cli_args(path, COVARIATES, "--event-value", "2", "--p", "0.5,0.25",
                    "--at", "mean", "--at", "karno=80")
    csv_text, json_text = both_formats(analyse_cli, args)
    keywords = dict(time="time", status="status", group="trt", covariates=COVARIATES,
                    event_value=2, p=[0.5, 0.25], at=["mean", {"karno": 80}])
    from_frame = pctdiff.analyse(veteran, **keywords)
    from_file = pctdiff.analyse(path, **keywords)
    for res in (from_frame, from_file):
        assert_frame_is_csv(res.to_frame(), csv_text)
    assert_same_json(from_frame, json_text, whole=False)
    assert_same_json(from_file, json_text)
    coefficients = from_frame.coefficients
    assert list(coefficients.index) == COVARIATES
    assert list(coefficients.columns) == ["estimate", "se", "z", "p_value", "hazard_ratio"]
    assert coefficients.loc["karno", "estimate"] == from_frame.to_dict()["fit"]["coefficients"][0]["estimate"]


def with_celltype(veteran):
    """The veteran study with a factor of text, made from the scores."""
    frame = veteran.copy()
    frame["celltype"] = np.array(["squamous", "smallcell", "adeno", "large"])[frame["karno"].to_numpy() % 4]
    frame["score"] = frame["karno"] // 30
    return frame


def test_factors_of_text_and_of_numbers(veteran, tmp_path, analyse_cli):
    frame = with_celltype(veteran)
    path = str(tmp_path / "celltype.csv")
    frame.to_csv(path, index=False)
    args = cli_args(path, ["karno", "celltype", "score"], "--factors", "score", "--event-value", "2",
                    "--at", "mean", "--at", "celltype=large,score=2")
    csv_text, json_text = both_formats(analyse_cli, args)
    res = pctdiff.analyse(frame, time="time", status="status", group="trt",
                          covariates=["karno", "celltype", "score"], factors=["score"], event_value=2,
                          at=["mean", {"celltype": "large", "score": 2}])
    assert_frame_is_csv(res.to_frame(), csv_text)
    assert_same_json(res, json_text, whole=False)
    # A category's order is kept: its first category is the reference.
    as_category = frame.copy()
    as_category["celltype"] = pd.Categorical(frame["celltype"], categories=["squamous", "smallcell", "adeno", "large"])
    ordered = pctdiff.analyse(as_category, time="time", status="status", group="trt",
                              covariates=["karno", "celltype"], event_value=2)
    assert list(ordered.coefficients.index) == ["karno", "celltype=smallcell", "celltype=adeno", "celltype=large"]
    sorted_levels = pctdiff.analyse(frame, time="time", status="status", group="trt",
                                    covariates=["karno", "celltype"], event_value=2)
    assert list(sorted_levels.coefficients.index) == ["karno", "celltype=large", "celltype=smallcell",
                                                      "celltype=squamous"]
    # The same model in another coding: the same likelihood and the same curves.
    assert ordered.to_dict()["fit"]["loglik"] == pytest.approx(sorted_levels.to_dict()["fit"]["loglik"], rel=1e-12)


def test_missing_values_are_left_out_and_counted(veteran, tmp_path, analyse_cli):
    frame = veteran.copy()
    frame["age"] = frame["age"].astype(float)
    frame.loc[[3, 40, 90], "age"] = np.nan
    frame["trt"] = frame["trt"].astype(object)
    frame.loc[7, "trt"] = None
    frame["status"] = frame["status"].astype("Int64")
    frame.loc[11, "status"] = pd.NA
    path = str(tmp_path / "missing.csv")
    frame.to_csv(path, index=False)
    args = cli_args(path, COVARIATES, "--event-value", "2")
    csv_text, json_text = both_formats(analyse_cli, args)
    res = pctdiff.analyse(frame, time="time", status="status", group="trt", covariates=COVARIATES,
                          event_value=2)
    assert res.to_dict()["data"]["rows_left_out"] == 5
    assert_frame_is_csv(res.to_frame(), csv_text)
    assert_same_json(res, json_text, whole=False)


def test_booleans_are_zero_and_one(veteran, tmp_path, analyse_cli):
    frame = veteran.copy()
    frame["died"] = frame["status"] == 2
    frame["old"] = frame["age"] > 60
    path = str(tmp_path / "booleans.csv")
    frame.assign(died=frame["died"].astype(int), old=frame["old"].astype(int)).to_csv(path, index=False)
    args = [path, "--time", "time", "--status", "died", "--group", "trt", "--covariates", "karno,old"]
    csv_text, json_text = both_formats(analyse_cli, args)
    res = pctdiff.analyse(frame, time="time", status="died", group="trt", covariates=["karno", "old"])
    assert_frame_is_csv(res.to_frame(), csv_text)
    assert_same_json(res, json_text, whole=False)


def test_calibrated_interval_with_a_seed(veteran, examples, analyse_cli):
    path = os.path.join(examples, "veteran.csv")
    args = cli_args(path, COVARIATES, "--event-value", "2", "--p", "0.5,0.25", "--at", "mean",
                    "--at", "marginal", "--interval", "calibrated", "--bootstrap", "60", "--seed", "7",
                    "--simultaneous", "--null", "10")
    csv_text, json_text = both_formats(analyse_cli, args)
    res = pctdiff.analyse(veteran, time="time", status="status", group="trt", covariates=COVARIATES,
                          event_value=2, p=[0.5, 0.25], at=["mean", "marginal"], interval="calibrated",
                          bootstrap=60, seed=7, simultaneous=True, null=10, threads=2)
    assert_frame_is_csv(res.to_frame(), csv_text)
    assert_same_json(res, json_text, whole=False)
    assert set(res.to_frame()["seed"]) == {7}


def test_a_failed_bootstrap(tmp_path, analyse_cli):
    # Group B has one event among ten rows: a third of its resamples have
    # none, and with 20 replicates and seed 5 too few remain.
    rows = []
    for i in range(1, 11):
        rows.append((i, 1, "A", i % 3))
        rows.append((i, 1 if i == 4 else 0, "B", i % 4))
    frame = pd.DataFrame(rows, columns=["time", "status", "arm", "x"])
    path = str(tmp_path / "one-event.csv")
    frame.to_csv(path, index=False)
    args = [path, "--time", "time", "--status", "status", "--group", "arm", "--covariates", "x",
            "--p", "0.05", "--interval", "calibrated", "--bootstrap", "20", "--seed", "5"]
    csv_text, json_text = both_formats(analyse_cli, args)
    with pytest.warns(pctdiff.PctdiffWarning):
        res = pctdiff.analyse(frame, time="time", status="status", group="arm", covariates=["x"],
                              p=0.05, interval="calibrated", bootstrap=20, seed=5)
    assert res.to_frame()["status"].tolist() == ["bootstrap_failed"]
    assert res.warnings
    assert_frame_is_csv(res.to_frame(), csv_text)
    assert_same_json(res, json_text, whole=False)


def test_a_refused_query(veteran, examples, analyse_cli):
    path = os.path.join(examples, "veteran.csv")
    args = cli_args(path, COVARIATES, "--event-value", "2", "--p", "0.5,0.99", "--at", "karno=99")
    csv_text, json_text = both_formats(analyse_cli, args)
    res = pctdiff.analyse(path, time="time", status="status", group="trt", covariates=COVARIATES,
                          event_value=2, p=[0.5, 0.99], at="karno=99")
    statuses = res.to_frame()["status"].tolist()
    assert statuses[1].startswith("not_reached"), statuses
    assert_frame_is_csv(res.to_frame(), csv_text)
    assert_same_json(res, json_text)


def test_unadjusted_and_answers_at_fixed_times(veteran, examples, analyse_cli, tmp_path):
    path = os.path.join(examples, "veteran.csv")
    survival_csv = str(tmp_path / "survival.csv")
    rmst_csv = str(tmp_path / "rmst.csv")
    args = cli_args(path, COVARIATES, "--event-value", "2", "--at", "mean", "--at", "marginal",
                    "--survival-at", "90,180", "--rmst", "365")
    json_text = analyse_cli(*args, "--format", "json")
    analyse_cli(*args, "--format", "csv", "--survival-csv", survival_csv, "--rmst-csv", rmst_csv)
    res = pctdiff.analyse(veteran, time="time", status="status", group="trt", covariates=COVARIATES,
                          event_value=2, at=["mean", "marginal"], survival_at=[90, 180], rmst=365)
    assert_same_json(res, json_text, whole=False)
    with open(survival_csv) as f:
        assert_frame_is_csv(res.survival_at, f.read())
    with open(rmst_csv) as f:
        assert_frame_is_csv(res.rmst, f.read())
    curves_csv = str(tmp_path / "curves.csv")
    analyse_cli(*args, "--format", "json", "--curves", curves_csv)
    with open(curves_csv) as f:
        assert_frame_is_csv(res.curves(threads=2), f.read())
    unadjusted_csv, unadjusted_json = both_formats(analyse_cli, cli_args(path, None, "--event-value", "2",
                                                                         "--curve", "product"))
    unadjusted = pctdiff.analyse(veteran, time="time", status="status", group="trt", event_value=2,
                                 curve="product")
    assert unadjusted.coefficients.empty
    assert unadjusted.survival_at is None
    assert_frame_is_csv(unadjusted.to_frame(), unadjusted_csv)
    assert_same_json(unadjusted, unadjusted_json, whole=False)


def test_a_target_frame(veteran, tmp_path, analyse_cli, examples):
    target = veteran[veteran["age"] > 60][COVARIATES]
    target_path = str(tmp_path / "target.csv")
    target.to_csv(target_path, index=False)
    path = os.path.join(examples, "veteran.csv")
    args = cli_args(path, COVARIATES, "--event-value", "2", "--at", "marginal", "--target", target_path)
    csv_text = analyse_cli(*args, "--format", "csv")
    res = pctdiff.analyse(veteran, time="time", status="status", group="trt", covariates=COVARIATES,
                          event_value=2, at="marginal", target=target)
    assert_frame_is_csv(res.to_frame(), csv_text)


def test_status_codes_read_as_surv_reads_them_are_warned(veteran):
    with pytest.warns(pctdiff.PctdiffWarning, match=r'column "status": "2" = event, "1" = censored'):
        res = pctdiff.analyse(veteran, time="time", status="status", group="trt", covariates=["karno"])
    assert len(res.warnings) == 1
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        pctdiff.analyse(veteran, time="time", status="status", group="trt", covariates=["karno"],
                        event_value=2)


def test_the_plot_is_analyses(veteran, examples, analyse_cli, tmp_path):
    path = os.path.join(examples, "veteran.csv")
    cli_plot = str(tmp_path / "cli.svg")
    analyse_cli(*cli_args(path, ["karno"], "--event-value", "2", "--p", "0.5,0.25"), "--plot", cli_plot)
    res = pctdiff.analyse(path, time="time", status="status", group="trt", covariates=["karno"],
                          event_value=2, p=[0.5, 0.25])
    files = res.plot(str(tmp_path / "py.svg"))
    assert files == [str(tmp_path / "py-1.svg"), str(tmp_path / "py-2.svg")]
    for k, name in enumerate(files, start=1):
        with open(name, "rb") as mine, open(str(tmp_path / f"cli-{k}.svg"), "rb") as theirs:
            assert mine.read() == theirs.read()


def _page_text(name):
    """An SVG page without cairo's surface numbers, which count from the
    start of the process that drew it."""
    with open(name, encoding="utf-8") as f:
        return re.sub(r"surface[0-9]+", "surface", f.read())


def test_the_plot_looks_as_analyses_options_say(veteran, examples, analyse_cli, tmp_path):
    path = os.path.join(examples, "veteran.csv")
    cli_plot = str(tmp_path / "cli.svg")
    analyse_cli(*cli_args(path, ["karno"], "--event-value", "2", "--p", "0.5"), "--plot", cli_plot,
                "--plot-size", "3.5x3", "--group-names", "standard=Standard,test=Test",
                "--time-label", "days", "--plot-censor-marks", "none", "--plot-ylim", "0,1",
                "--plot-panels", "curves", "--plot-bands", "none")
    res = pctdiff.analyse(path, time="time", status="status", group="trt", covariates=["karno"],
                          event_value=2, p=0.5)
    files = res.plot(str(tmp_path / "py.svg"), bands=False, size=(3.5, 3),
                     group_names={"standard": "Standard", "test": "Test"}, time_label="days",
                     censor_marks="none", ylim=(0, 1), panels="curves")
    assert files == [str(tmp_path / "py.svg")]
    page = _page_text(files[0])
    assert page == _page_text(cli_plot)
    assert 'width="252pt" height="216pt"' in page


@pytest.mark.parametrize("look, said", [
    ({"size": (1, 3)}, r"^size: "),
    ({"size": "3.5x3"}, r"^size: two numbers"),
    ({"dpi": "high"}, r"^dpi: a number"),
    ({"group_names": {"placebo": "P"}}, r"^group_names: "),
    ({"group_names": {"standard": "a,b"}}, r"^group_names: .*comma"),
    ({"censor_marks": "dots"}, r'^censor_marks: "dots" is none of ticks, none'),
    ({"panels": "all-but"}, r'^panels: "all-but" is none of all, curves'),
    ({"ylim": (1, 0)}, r"^ylim: "),
])
def test_bad_looks_of_the_plot_are_errors_naming_the_argument(veteran, tmp_path, look, said):
    res = pctdiff.analyse(veteran, time="time", status="status", group="trt", covariates=["karno"],
                          event_value=2)
    with pytest.raises(pctdiff.Error, match=said):
        res.plot(str(tmp_path / "x.svg"), **look)


def test_efron_ties_weights_and_clusters(veteran, tmp_path, analyse_cli):
    frame = veteran.copy()
    frame["w"] = 1.0 + (frame["karno"] % 3) / 2.0
    frame["family"] = [f"f{k // 2}" for k in range(len(frame))]
    path = str(tmp_path / "weighted.csv")
    frame.to_csv(path, index=False)
    model = ("--ties", "efron", "--weights", "w", "--cluster", "family")
    csv_text, json_text = both_formats(analyse_cli, cli_args(path, ["karno", "age"], "--event-value",
                                                             "2", "--p", "0.25,0.5", *model))
    for data in (frame, path):
        res = pctdiff.analyse(data, time="time", status="status", group="trt",
                              covariates=["karno", "age"], event_value=2, p=[0.25, 0.5],
                              ties="efron", weights="w", cluster="family")
        assert_frame_is_csv(res.to_frame(), csv_text)
        assert_same_json(res, json_text, whole=not isinstance(data, pd.DataFrame))
    assert res.to_dict()["method"]["ties"] == "efron"
    assert res.to_dict()["method"]["variance"] != "model"
