"""Percentile times of two groups and intervals for their difference.

pctdiff fits a Cox model stratified by group and answers, for each
covariate profile and each level p, each group's time at which its
survival falls to 1 - p, the difference of the two times, and intervals
for that difference found by inverting a test (or calibrated by a
bootstrap), with the engine of ``pctdiff analyse``::

    import pandas as pd
    import pctdiff

    veteran = pd.read_csv("examples/veteran.csv")
    res = pctdiff.analyse(veteran, time="time", status="status", group="trt",
                          covariates=["karno", "diagtime", "age", "prior"],
                          event_value=2, p=0.5, at=["mean", {"karno": 80}])
    print(res)              # the report of pctdiff analyse
    res.to_frame()          # its CSV as a DataFrame
    res.to_dict()           # its JSON as a dict
    res.coefficients        # the fit's coefficients
    res.plot("fig.pdf")     # the pages of pctdiff analyse --plot

See help(pctdiff.analyse) for every argument.
"""

from ._analysis import Error, PctdiffWarning, Result, analyse, analyze

__all__ = ["Error", "PctdiffWarning", "Result", "analyse", "analyze"]
