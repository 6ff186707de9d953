"""pctdiff.analyse: a data frame (or a delimited file) through the engine.

The frame's used columns go to the compiled engine (pctdiff._core) as typed
arrays, float64 numbers or labels by code, never as text; the engine builds
the study from them with the same builder as the reader of ``pctdiff
analyse`` and runs the same run, so that both give the same numbers. This
file checks what belongs to Python (the types and shapes of the arguments,
the columns' names and dtypes) and leaves the rules of the study (labels,
codes, missing values, groups, profiles, levels) to the engine. The result's
frames and dicts are parsed from the CSV and JSON that the program's own
writers write, so that they hold exactly what ``pctdiff analyse`` prints.
"""

import copy
import csv
import difflib
import io
import json
import math
import numbers
import os
import threading
import warnings

import numpy as np
import pandas as pd

from . import _core

Error = _core.Error
Error.__module__ = "pctdiff"
Error.__doc__ = (
    "A run pctdiff refuses: an argument, a column or a value of the data, "
    "named in the message (a ValueError)."
)


class PctdiffWarning(UserWarning):
    """A warning of a run: the reading of the data, the fit or the bootstrap."""


# The columns of the CSV that hold texts whatever they look like, whole
# numbers, and flags; every other column holds real numbers. A column this
# package does not know is read as flags when it holds only true and false,
# as numbers when every field is one, and as texts otherwise.
_TEXT_COLUMNS = frozenset({"profile", "status", "interval", "estimand"})
_COUNT_COLUMNS = {
    "bootstrap": "Int64",
    "replicates_kept": "Int64",
    "replicates_left_out": "Int64",
    "seed": "UInt64",
    "n_risk": "Int64",
    "n_event": "Int64",
    "n_censor": "Int64",
}
_FLAG_WORDS = {"true": True, "false": False}


def _number_text(value):
    """A number as the engine writes one: the shortest text that reads back
    as the same double, a whole number without its point ("60", "0.5")."""
    value = float(value)
    if value.is_integer() and abs(value) < 2**53:
        return str(int(value))
    return repr(value)


def _label_text(value):
    """A label of a group, a status code or a factor level, as a text."""
    if isinstance(value, (bool, np.bool_)):
        return "1" if value else "0"
    if isinstance(value, numbers.Real):
        return _number_text(value)
    return str(value)


def _is_missing(value):
    if value is None or value is pd.NA or value is pd.NaT:
        return True
    return isinstance(value, float) and math.isnan(value)


def _column_cells(name, series):
    """One column of the frame as the engine takes it: (name, "numbers",
    float64 values with NaN missing, None, False) or (name, "codes", int32
    codes from 1 with 0 missing, labels, label_order)."""
    dtype = series.dtype
    if isinstance(dtype, pd.CategoricalDtype):
        codes = series.cat.codes.to_numpy(dtype=np.int32) + 1
        labels = [_label_text(c) for c in dtype.categories]
        return (name, "codes", codes, labels, True)
    if pd.api.types.is_bool_dtype(dtype) or pd.api.types.is_numeric_dtype(dtype):
        if pd.api.types.is_complex_dtype(dtype):
            raise Error(f'column "{name}": complex numbers are not times, codes or covariates')
        values = series.astype("Float64").to_numpy(dtype=np.float64, na_value=np.nan)
        return (name, "numbers", values, None, False)
    if pd.api.types.is_datetime64_any_dtype(dtype) or pd.api.types.is_timedelta64_dtype(dtype):
        raise Error(
            f'column "{name}": a column of dates or durations ({dtype}); convert it to '
            "numbers first (days since the start, for instance)"
        )
    # Texts and other objects: labels by first appearance, which the engine
    # sorts as `pctdiff analyse` sorts a file's.
    codes = np.zeros(len(series), dtype=np.int32)
    code_of = {}
    labels = []
    for i, value in enumerate(series.to_numpy(dtype=object)):
        if _is_missing(value):
            continue
        label = _label_text(value)
        code = code_of.get(label)
        if code is None:
            labels.append(label)
            code = code_of[label] = len(labels)
        codes[i] = code
    return (name, "codes", codes, labels, False)


def _index_labels(frame):
    """The frame's index labels as messages show them, or None when the
    index is the rows' positions."""
    index = frame.index
    if isinstance(index, pd.RangeIndex) and index.start == 0 and index.step == 1:
        return None
    return [repr(label) for label in index]


def _column_name(frame, argument, name, what="data"):
    if not isinstance(name, str):
        raise Error(f"{argument}: the name of a column (a str), not {name!r}")
    if name not in frame.columns:
        known = [str(c) for c in frame.columns]
        close = difflib.get_close_matches(name, known, n=3)
        listed = ", ".join(f'"{c}"' for c in known[:20]) + (", ..." if len(known) > 20 else "")
        hint = (" (did you mean " + " or ".join(f'"{c}"' for c in close) + "?)") if close else ""
        raise Error(f'{argument}="{name}": {what} has no column "{name}"; its columns: {listed}{hint}')
    if list(frame.columns).count(name) > 1:
        raise Error(f'{argument}="{name}": {what} has two or more columns "{name}"')
    return name


def _names(argument, value):
    if value is None:
        return []
    if isinstance(value, str):
        return [value]
    try:
        names = list(value)
    except TypeError:
        raise Error(f"{argument}: a list of column names, not {value!r}") from None
    for name in names:
        if not isinstance(name, str):
            raise Error(f"{argument}: a list of column names; {name!r} is not a str")
    return names


def _reals(argument, value, allow_none=True):
    """The real numbers of `value`, one number or a sequence of them."""
    if value is None and allow_none:
        return None
    if isinstance(value, (str, bytes)):
        raise Error(f"{argument}: {value!r} is not a number")
    items = [value] if isinstance(value, (numbers.Real, np.generic)) or value is None else value
    try:
        items = list(items)
    except TypeError:
        raise Error(f"{argument}: a number or a list of numbers, not {value!r}") from None
    reals = []
    for item in items:
        if isinstance(item, (bool, np.bool_)) or not isinstance(item, (numbers.Real, np.floating, np.integer)):
            raise Error(f"{argument}: {item!r} is not a number")
        reals.append(float(item))
    if not reals:
        raise Error(f"{argument}: no numbers")
    return reals


def _whole(argument, value, low, high):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (numbers.Integral, np.integer)):
        raise Error(f"{argument}: a whole number from {low} to {high}, not {value!r}")
    if not low <= int(value) <= high:
        raise Error(f"{argument}: {int(value)} is not a whole number from {low} to {high}")
    return int(value)


def _choice(argument, value, choices):
    if not isinstance(value, str) or value not in choices:
        words = ", ".join(f'"{c}"' for c in choices[:-1]) + f' nor "{choices[-1]}"'
        raise Error(f"{argument}: {value!r} is neither {words}")
    return value


def _profile(item):
    """A profile of `at` as (name, text): a text as --at takes it ("mean",
    "marginal", "marginal:LABEL", "karno=60") or a dict of covariate values
    (numbers, or a factor's level)."""
    if isinstance(item, str):
        return item, item
    if isinstance(item, dict):
        parts = []
        for name, value in item.items():
            if not isinstance(name, str) or "," in name or "=" in name or name != name.strip():
                raise Error(
                    f"at: the covariate name {name!r} holds a comma, an equals sign or blanks at "
                    "its ends, or is not a str; rename the column"
                )
            text = _label_text(value)
            if "," in text or text != text.strip():
                raise Error(f'at: the value {text!r} of "{name}" holds a comma or blanks at its ends')
            parts.append(f"{name}={text}")
        text = ",".join(parts)
        return text, text
    raise Error(f"at: each profile is a str or a dict of covariate values, not {item!r}")


def _profiles(at):
    if at is None:
        return [("mean", "mean")]
    items = [at] if isinstance(at, (str, dict)) else at
    try:
        items = list(items)
    except TypeError:
        raise Error(f"at: a profile or a list of profiles, not {at!r}") from None
    if not items:
        raise Error("at: no profiles")
    return [_profile(item) for item in items]


def _frame_of_csv(text, text_columns=_TEXT_COLUMNS):
    """The CSV that the program writes as a DataFrame, every number read
    back to the same double (float(), not pandas' faster reader), an empty
    field missing: NaN, <NA> for counts and flags."""
    rows = list(csv.reader(io.StringIO(text, newline="")))
    header, records = rows[0], rows[1:]
    columns = {}
    for k, name in enumerate(header):
        fields = [record[k] for record in records]
        given = [f for f in fields if f != ""]
        if name in text_columns:
            columns[name] = pd.Series(fields, dtype=object)
        elif name in _COUNT_COLUMNS:
            columns[name] = pd.Series([int(f) if f else pd.NA for f in fields], dtype=_COUNT_COLUMNS[name])
        elif given and all(f in _FLAG_WORDS for f in given):
            columns[name] = pd.Series([_FLAG_WORDS.get(f, pd.NA) for f in fields], dtype="boolean")
        else:
            try:
                columns[name] = pd.Series([float(f) if f else math.nan for f in fields], dtype=np.float64)
            except ValueError:
                columns[name] = pd.Series(fields, dtype=object)
    return pd.DataFrame(columns, columns=header)


def _real_text(argument, value):
    """A number of ARGUMENT as the engine writes one (_number_text)."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise Error(f"{argument}: a number, not {value!r}")
    return _number_text(value)


def _pair_text(argument, value, between):
    """Two numbers as one option's text ("3.5x3", "0,1"); None stays None."""
    if value is None:
        return None
    if isinstance(value, (str, bytes)) or not hasattr(value, "__len__") or len(value) != 2:
        raise Error(f"{argument}: two numbers, not {value!r}")
    return _real_text(argument, value[0]) + between + _real_text(argument, value[1])


def _text(argument, value):
    if not isinstance(value, str):
        raise Error(f"{argument}: a str, not {value!r}")
    return value


def _group_names_text(names):
    """{label: name} as --group-names takes it, "label=name,label=name"."""
    if names is None:
        return None
    if not isinstance(names, dict):
        raise Error(f"group_names: a dict of display names by group label, not {names!r}")
    items = []
    for label, name in names.items():
        for part in (label, name):
            if not isinstance(part, str):
                raise Error(f"group_names: labels and names are str, not {part!r}")
            if "," in part or "=" in part:
                raise Error(f'group_names: "{part}" holds a comma or "=", which the option cannot carry')
        items.append(f"{label}={name}")
    return ",".join(items)


class Result:
    """The result of pctdiff.analyse: what ``pctdiff analyse`` writes for
    the same study, as Python objects.

    to_frame()     the queries, exactly the columns of ``--format csv``
    to_dict()      exactly the object of ``--format json``
    coefficients   the fit's coefficient table (estimate, se, z, p_value,
                   hazard_ratio), indexed by the covariate columns' names
    warnings       the warnings of the run, as warned (list of str)
    survival_at    the answers at fixed times (``--survival-csv``), or None
    rmst           the restricted mean survival times (``--rmst-csv``), or None
    curves(threads=None)  each profile's two curves (``--curves``), a DataFrame
    text           the report of ``--format text``; str(res) is the same
    plot(path)     draws the pages of ``--plot path``
    """

    def __init__(self, report, warned):
        self._report = report
        self._csv = report.csv()
        self._json = json.loads(report.json())
        self._warnings = list(warned)

    def to_frame(self):
        """The queries as a DataFrame with exactly the columns of ``pctdiff
        analyse --format csv`` and their values to the last bit (an empty
        field is NaN, or <NA> for a count or a flag)."""
        return _frame_of_csv(self._csv)

    def to_dict(self):
        """Exactly the JSON object of ``pctdiff analyse --format json``, as
        json.loads reads it (a copy)."""
        return copy.deepcopy(self._json)

    @property
    def coefficients(self):
        """The fit's coefficients: a DataFrame with the columns estimate,
        se, z, p_value and hazard_ratio, one row per covariate column
        (empty without covariates)."""
        rows = self._json["fit"]["coefficients"]
        frame = pd.DataFrame(
            [[r[k] for k in ("estimate", "se", "z", "p_value", "hazard_ratio")] for r in rows],
            columns=["estimate", "se", "z", "p_value", "hazard_ratio"],
            index=pd.Index([r["name"] for r in rows], name="covariate"),
            dtype=np.float64,
        )
        return frame

    @property
    def warnings(self):
        """The warnings of the run (the reading of the status codes, the
        reading of the data, the fit, the bootstrap), each warned as a
        PctdiffWarning too."""
        return list(self._warnings)

    @property
    def survival_at(self):
        """The answers at fixed times (analyse's --survival-csv), or None."""
        if not self._json.get("survival_at"):
            return None
        return _frame_of_csv(self._report.survival_csv(), frozenset({"profile", "estimand"}))

    @property
    def rmst(self):
        """The restricted mean survival times (analyse's --rmst-csv), or None."""
        if not self._json.get("rmst"):
            return None
        return _frame_of_csv(self._report.rmst_csv(), frozenset({"profile", "estimand"}))

    def curves(self, threads=None):
        """Each profile's two curves as analyse's --curves writes them: one
        row per step with the columns profile, estimand, group, time,
        survival, lower95, upper95, n_risk, n_event, n_censor (an empty band
        NaN). ``threads`` as for plot (None: one per processor)."""
        threads = 0 if threads is None else _whole("threads", threads, 1, _core.MAX_THREADS)
        return _frame_of_csv(
            self._report.curves_csv(threads), frozenset({"profile", "estimand", "group"})
        )

    @property
    def text(self):
        """The report of ``pctdiff analyse`` (its --format text)."""
        return self._report.text()

    def plot(self, path, bands=True, threads=None, size=None, dpi=None, group_names=None,
             time_label=None, censor_marks="ticks", ylim=None, panels="all"):
        """Draws the pages of ``pctdiff analyse --plot path`` (one per query,
        the summaries and the restricted means' pages): PDF, SVG or PNG by
        the extension, several pages of PNG or SVG numbered path-1.png, ...
        Returns the names of the files written. How the pages look, as the
        options of ``analyse``:

        bands         the curves' pointwise 95% bands, True or False (--plot-bands)
        size          (width, height) of a page in inches (--plot-size)
        dpi           a PNG page's pixels per inch (--plot-dpi)
        group_names   {label: display name} for one or both groups (--group-names)
        time_label    the time axis's label (--time-label)
        censor_marks  "ticks" or "none" (--plot-censor-marks)
        ylim          (low, high) of the survival axis; None fits it (--plot-ylim)
        panels        "all" or "curves", the query pages' panels (--plot-panels)
        """
        if not isinstance(path, (str, os.PathLike)):
            raise Error(f"path: a file name, not {path!r}")
        if not isinstance(bands, bool):
            raise Error(f"bands: True or False, not {bands!r}")
        threads = 0 if threads is None else _whole("threads", threads, 1, _core.MAX_THREADS)
        look = {
            "bands": "pointwise" if bands else "none",
            "size": _pair_text("size", size, "x"),
            "dpi": None if dpi is None else _real_text("dpi", dpi),
            "group_names": _group_names_text(group_names),
            "time_label": None if time_label is None else _text("time_label", time_label),
            "ylim": _pair_text("ylim", ylim, ","),
            "censor_marks": _text("censor_marks", censor_marks),
            "panels": _text("panels", panels),
        }
        return self._report.plot(os.fspath(path), look, threads)

    def __str__(self):
        return self.text

    def __repr__(self):
        data = self._json["data"]
        groups = " vs ".join(f'"{g["label"]}"' for g in data["groups"])
        return f"<pctdiff.Result: {data['file']}, {groups}, {len(self._json['queries'])} queries>"


def analyse(
    data,
    time,
    status,
    group,
    covariates=None,
    p=0.5,
    at=None,
    groups=None,
    event_value=None,
    censored_values=None,
    factors=None,
    curve="exp",
    interval="test",
    bootstrap=1000,
    seed=20261222,
    threads=None,
    target=None,
    survival_at=None,
    rmst=None,
    null=0.0,
    simultaneous=False,
    delimiter=None,
    decimal_comma=False,
    ties="breslow",
    weights=None,
    cluster=None,
):
    """Fits a Cox model stratified by group and answers percentile queries.

    The same run as ``pctdiff analyse`` (the same engine, the same numbers
    to the last bit), on a pandas DataFrame or a delimited text file.

    Parameters
    ----------
    data : pandas.DataFrame or path
        The study. A path (str or os.PathLike) is read as ``pctdiff
        analyse DATA`` reads a file with a header line. In a frame,
        numeric columns are numbers (booleans 0/1); categorical columns are
        factors whose levels are the categories in their order, the first
        the reference; object (text) columns are factors coded as
        ``analyse --factors`` codes them (levels sorted, the first the
        reference). NaN, None and pd.NA are missing values: such rows are
        left out and counted.
    time, status, group : str
        The columns of the follow-up time, the status code and the group.
    covariates : list of str, or None
        The covariate columns; None or [] for an unadjusted comparison
        (``--covariates none``).
    p : float or list of float
        The levels, 0 < p < 1: each group's time at which its survival
        falls to 1 - p.
    at : str, dict, or a list of them
        The covariate profiles: "mean" (the default), a dict of covariate
        values ({"karno": 60}, {"celltype": "large"}), a text as ``--at``
        takes it ("karno=60"), "marginal" (each group's curve averaged over
        every row of the study, or of `target`) or "marginal:LABEL" (over
        the rows of group LABEL).
    groups : (label1, label2), optional
        Group 1 and group 2; the difference is group 1 - group 2, and rows
        of other labels are left out. Without it the data must hold
        exactly two labels, taken in order of first appearance.
    event_value : optional
        The status code of an event. Without it the codes are read as R's
        Surv reads them (0/1 or 1/2 censored/event, or False/True), and a
        PctdiffWarning says so for 1/2.
    censored_values : list, optional
        The status codes that mean censored.
    factors : list of str, optional
        Numeric covariates read as factors (levels sorted by value).
    curve : "exp" or "product"
        The curves' form: exp(-H) (default) or the product limit.
    interval : "test" or "calibrated"
        Intervals by inverting the test (default) or calibrated by a
        bootstrap within the groups of `bootstrap` replicates with `seed`.
    bootstrap : int
        The calibrated intervals' replicates.
    seed : int
        The seed of the bootstrap's random streams (0 to 2**64 - 1).
    threads : int or None
        The engine's threads (None: one per processor). The results do not
        depend on them. The interpreter lock is released while the engine
        runs, so that analyses on several Python threads run at once.
    target : pandas.DataFrame, optional
        The rows the "marginal" profile averages over (``--target``): its
        covariate columns, read as the study's are.
    survival_at : float or list of float, optional
        Times at which each group's survival and the difference are
        answered for every profile (``--survival-at``).
    rmst : float or list of float, optional
        Horizons of the restricted mean survival time (``--rmst``).
    null : float
        The difference of the percentile times that the p-values test
        (``--null``).
    simultaneous : bool
        With interval="calibrated" and two levels or more: a band over the
        levels of each profile (``--simultaneous``).
    delimiter : "comma", "semicolon", "tab" or "space", optional
        For a path: the delimiter (``--delimiter``); detected without.
    decimal_comma : bool
        For a path: numbers with a decimal comma (``--decimal-comma``).
    ties : "breslow" or "efron"
        The partial likelihood's handling of tied event times, and the
        baseline hazard and curves' variance that go with it (``--ties``).
    weights : str, optional
        The column of case weights, numbers >= 0 (a row of weight 0 is left
        out and counted); the coefficients then have their robust variance
        (``--weights``).
    cluster : str, optional
        The column of cluster identifiers: the clustered robust variance of
        the coefficients, and a bootstrap that resamples clusters
        (``--cluster``).

    Returns
    -------
    Result
        res.to_frame(), res.to_dict(), res.coefficients, res.warnings,
        res.survival_at, res.rmst, res.text, res.plot(path).

    Raises
    ------
    pctdiff.Error
        (a ValueError) for an argument, a column or a value of the data the
        run refuses; the message names it (``data, row 11: column "time":
        "abc" is not a number``; rows are numbered from 0, as data.iloc
        numbers them, with the index label when the index is not that).

    Warns
    -----
    PctdiffWarning
        for each warning of the run (also in res.warnings).
    """
    is_path = isinstance(data, (str, os.PathLike))
    if not is_path and not isinstance(data, pd.DataFrame):
        raise Error(f"data: a pandas DataFrame or the path of a file, not {type(data).__name__}")
    covariates = _names("covariates", covariates)
    factors = _names("factors", factors)
    for argument, name in (("time", time), ("status", status), ("group", group)):
        if not isinstance(name, str):
            raise Error(f"{argument}: the name of a column (a str), not {name!r}")
    used = [time, status, group] + covariates
    for k, name in enumerate(used):
        if name in used[:k]:
            raise Error(f'column "{name}" is named twice among time, status, group and covariates')
    if groups is not None:
        if isinstance(groups, (str, bytes)) or len(list(groups)) != 2:
            raise Error(f"groups: two labels (label1, label2), not {groups!r}")
        groups = [_label_text(g) for g in groups]
    if censored_values is not None and not isinstance(censored_values, (list, tuple)):
        censored_values = [censored_values]
    profiles = _profiles(at)
    request = {
        "data_name": os.fspath(data) if is_path else "data",
        "path": os.fspath(data) if is_path else None,
        "time": time,
        "status": status,
        "group": group,
        "covariates": covariates,
        "factors": factors,
        "event_value": None if event_value is None else _label_text(event_value),
        "censored_values": [_label_text(v) for v in (censored_values or [])],
        "groups": groups,
        "delimiter": None,
        "decimal_comma": False,
        "index": None,
        "p": _reals("p", p, allow_none=False),
        "profile_names": [name for name, _ in profiles],
        "profile_texts": [text for _, text in profiles],
        "target": None,
        "target_name": "",
        "target_index": None,
        "survival_at": _reals("survival_at", survival_at),
        "rmst": _reals("rmst", rmst),
        "curve": _choice("curve", curve, _core.CURVES),
        "interval": _choice("interval", interval, _core.INTERVALS),
        "bootstrap": _whole("bootstrap", bootstrap, _core.MIN_REPLICATES, _core.MAX_REPLICATES),
        "seed": _whole("seed", seed, 0, 2**64 - 1),
        "threads": 0 if threads is None else _whole("threads", threads, 1, _core.MAX_THREADS),
        "null": _reals("null", null, allow_none=False)[0],
        "simultaneous": simultaneous,
        "watch_signals": threading.current_thread() is threading.main_thread(),
        "ties": _choice("ties", ties, _core.TIES),
        "weights_name": weights,
        "cluster_name": cluster,
        "weights": None,
        "cluster": None,
    }
    for argument, name in (("weights", weights), ("cluster", cluster)):
        if name is not None and not isinstance(name, str):
            raise Error(f"{argument}: a column name, not {name!r}")
    if not isinstance(null, (numbers.Real, np.floating, np.integer)) or not math.isfinite(request["null"]):
        raise Error(f"null: one finite number, not {null!r}")
    if not isinstance(simultaneous, bool):
        raise Error(f"simultaneous: True or False, not {simultaneous!r}")
    if not isinstance(decimal_comma, bool):
        raise Error(f"decimal_comma: True or False, not {decimal_comma!r}")
    if is_path:
        if delimiter is not None:
            request["delimiter"] = _choice("delimiter", delimiter, _core.DELIMITERS)
        request["decimal_comma"] = decimal_comma
    else:
        if delimiter is not None or decimal_comma:
            raise Error("delimiter, decimal_comma: for a path only; a data frame's columns are typed")
        for argument, name in (("time", time), ("status", status), ("group", group)):
            _column_name(data, argument, name)
        for name in covariates:
            _column_name(data, "covariates", name)
        request["columns"] = [_column_cells(name, data[name]) for name in used]
        request["index"] = _index_labels(data)
        if weights is not None:
            _column_name(data, "weights", weights)
            request["weights"] = _column_cells(weights, data[weights])
        if cluster is not None:
            _column_name(data, "cluster", cluster)
            # Identifiers are labels, whatever their type.
            request["cluster"] = _column_cells(cluster, data[cluster].astype(object))
    if target is not None:
        if not isinstance(target, pd.DataFrame):
            raise Error(f"target: a pandas DataFrame, not {type(target).__name__}")
        for name in covariates:
            _column_name(target, "target", name, what="target")
        request["target"] = [_column_cells(name, target[name]) for name in covariates]
        request["target_name"] = "target"
        request["target_index"] = _index_labels(target)
    report = _core.run(request)
    warned = []
    reading = report.status_reading()
    if reading:
        source = request["data_name"]
        warned.append(f'{source}: column "{status}": {reading}; event_value names the event code')
    warned.extend(report.warnings())
    for message in warned:
        warnings.warn(message, PctdiffWarning, stacklevel=2)
    return Result(report, warned)


analyze = analyse
