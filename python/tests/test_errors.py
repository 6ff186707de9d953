"""Bad inputs raise pctdiff.Error (a ValueError) naming the culprit, in
Python's terms; no C++ exception and no crash reaches Python."""

import os
import re

import numpy as np
import pandas as pd
import pytest

import pctdiff

KEYWORDS = dict(time="time", status="status", group="trt", covariates=["karno"], event_value=2)


def frame_with(veteran, column, row, value):
    frame = veteran.copy()
    frame[column] = frame[column].astype(object)
    frame.loc[row, column] = value
    return frame


def cases(veteran, examples):
    """(what, data, keyword arguments, a pattern of the message)."""
    path = os.path.join(examples, "veteran.csv")
    three = frame_with(veteran, "trt", 5, "other")
    labelled = frame_with(veteran, "time", 12, "abc").set_index(pd.Index([f"p{i}" for i in range(137)]))
    return [
        ("a wrong column name", veteran, dict(time="tme"),
         r'^time="tme": data has no column "tme"; .*\(did you mean "time"\?\)$'),
        ("a wrong covariate", veteran, dict(covariates=["karno", "agee"]),
         r'^covariates="agee": data has no column "agee"'),
        ("a wrong column of a file", path, dict(status="statuss"),
         r'^status: no column "statuss" in the header of .*veteran.csv'),
        ("p above 1", veteran, dict(p=[0.5, 1.5]), r'^p: "1.5" is not a level between 0 and 1'),
        ("p of 0", veteran, dict(p=0), r'^p: "0" is not a level between 0 and 1'),
        ("p not a number", veteran, dict(p="half"), r"^p: 'half' is not a number$"),
        ("three groups", three, {},
         r'^data: column "trt" holds 3 labels, "standard", "other" and "test"; groups=\(LABEL1, LABEL2\)'),
        ("a non-numeric time", frame_with(veteran, "time", 12, "abc"), {},
         r'^data, row 12: column "time": "abc" is not a number$'),
        ("a non-numeric time, rows labelled", labelled, {},
         r"^data, row 12 \(index 'p12'\): column \"time\": \"abc\" is not a number$"),
        ("an empty frame", veteran.iloc[0:0], {}, r"^data: the data frame has no rows$"),
        ("no data frame", [1, 2, 3], {}, r"^data: a pandas DataFrame or the path of a file, not list$"),
        ("a missing file", "/nonexistent/study.csv", {}, r"^cannot open /nonexistent/study.csv"),
        ("an unknown profile covariate", veteran, dict(at={"age": 60}), r'^at "age=60": no covariate "age"'),
        ("an unknown curve", veteran, dict(curve="km"), r"^curve: 'km' is neither \"exp\" nor \"product\"$"),
        ("too few replicates", veteran, dict(bootstrap=5), r"^bootstrap: 5 is not a whole number from 20"),
        ("a negative seed", veteran, dict(seed=-1), r"^seed: -1 is not a whole number from 0"),
        ("a time beyond the follow-up", veteran, dict(survival_at=5000), r"^survival_at: the time 5000 is beyond"),
        ("a band without calibration", veteran, dict(simultaneous=True), r"^simultaneous needs interval=\"calibrated\""),
        ("an absent event code", veteran, dict(event_value=7), r'^data: column "status": the event code "7" does not occur'),
        ("dates as times", veteran.assign(time=pd.to_datetime(veteran["time"], unit="D")), {},
         r'^column "time": a column of dates or durations'),
        ("a column named twice", veteran, dict(covariates=["karno", "time"]), r'^column "time" is named twice'),
        ("groups of one label", veteran, dict(groups=("test", "test")), r"^groups: "),
        ("an infinite null", veteran, dict(null=float("inf")), r"^null: one finite number"),
    ]


def test_bad_inputs_raise_errors_naming_the_culprit(veteran, examples):
    for what, data, changes, pattern in cases(veteran, examples):
        try:
            pctdiff.analyse(data, **{**KEYWORDS, **changes})
        except pctdiff.Error as error:
            assert isinstance(error, ValueError), what
            assert re.search(pattern, str(error)), f"{what}: {error}"
        else:
            raise AssertionError(f"{what}: no error")


def test_a_bad_plot_path_is_an_error(veteran, tmp_path):
    res = pctdiff.analyse(veteran, **KEYWORDS)
    with pytest.raises(pctdiff.Error, match=r'^path: plot path ".*x.doc": unknown extension'):
        res.plot(str(tmp_path / "x.doc"))
    with pytest.raises(pctdiff.Error, match=r"^path: "):
        res.plot(str(tmp_path / "no-such-folder" / "x.pdf"))


@pytest.mark.parametrize("extra, said", [
    ({"ties": "exact"}, r"^ties: 'exact' is neither \"breslow\" nor \"efron\""),
    ({"weights": "wt"}, r'^weights="wt": data has no column "wt"'),
    ({"cluster": "fam"}, r'^cluster="fam": data has no column "fam"'),
    ({"weights": "negative"}, r'row 3: column "negative": the weight "-1" is negative'),
])
def test_bad_model_options_name_the_argument(veteran, extra, said):
    frame = veteran.copy()
    frame["negative"] = [1.0] * len(frame)
    frame.loc[3, "negative"] = -1.0
    with pytest.raises(pctdiff.Error, match=said):
        pctdiff.analyse(frame, time="time", status="status", group="trt", covariates=["karno"],
                        event_value=2, **extra)
