// The routines R calls (.Call) and their registration. Every routine
// returns list(result = ...) or, when the run was refused or failed,
// list(error = list(kind, message)), which R/pctdiff.R signals as a
// condition of class "pctdiff_error": no C++ exception leaves this file.
// Written with R's own interface, so that only bridge.cpp compiles Rcpp.

#include <R_ext/Rdynload.h>

#include <exception>
#include <new>
#include <string>

#include "bridge.h"

namespace {

SEXP utf8Text(const std::string& text) {
  return Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8);
}

// The list with one element `value` named `name`; `value` is protected by
// the caller.
SEXP namedList(const char* name, SEXP value) {
  SEXP list = PROTECT(Rf_allocVector(VECSXP, 1));
  SET_VECTOR_ELT(list, 0, value);
  SEXP names = PROTECT(Rf_mkString(name));
  Rf_setAttrib(list, R_NamesSymbol, names);
  UNPROTECT(2);
  return list;
}

SEXP failure(const char* kind, const std::string& message) {
  SEXP error = PROTECT(Rf_allocVector(VECSXP, 2));
  SET_VECTOR_ELT(error, 0, Rf_mkString(kind));
  SEXP text = PROTECT(Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(text, 0, utf8Text(message));
  SET_VECTOR_ELT(error, 1, text);
  SEXP names = PROTECT(Rf_allocVector(STRSXP, 2));
  SET_STRING_ELT(names, 0, Rf_mkChar("kind"));
  SET_STRING_ELT(names, 1, Rf_mkChar("message"));
  Rf_setAttrib(error, R_NamesSymbol, names);
  SEXP answer = namedList("error", error);
  UNPROTECT(3);
  return answer;
}

template <class Run>
SEXP guarded(Run run) {
  try {
    SEXP result = PROTECT(run());
    SEXP answer = namedList("result", result);
    UNPROTECT(1);
    return answer;
  } catch (const pctdiff::rpkg::Refusal& refusal) {
    return failure(refusal.kind().c_str(), refusal.what());
  } catch (const std::bad_alloc&) {
    return failure("memory", "not enough memory for the computation");
  } catch (const std::exception& error) {
    return failure("internal", std::string("internal error: ") + error.what());
  } catch (...) {
    return failure("internal", "internal error: an exception of unknown type");
  }
}

}  // namespace

extern "C" {

SEXP pctdiff_run(SEXP request) {
  return guarded([request] { return pctdiff::rpkg::runStudy(request); });
}

SEXP pctdiff_run_threads(SEXP request, SEXP copies) {
  return guarded([request, copies] {
    return pctdiff::rpkg::runStudyOnThreads(request, Rf_asInteger(copies));
  });
}

SEXP pctdiff_curves(SEXP engine, SEXP z) {
  return guarded([engine, z] { return pctdiff::rpkg::curvesAt(engine, z); });
}

SEXP pctdiff_statistic(SEXP engine, SEXP z, SEXP p, SEXP ceiling) {
  return guarded(
      [engine, z, p, ceiling] { return pctdiff::rpkg::statisticAt(engine, z, p, ceiling); });
}

SEXP pctdiff_plot(SEXP engine, SEXP request) {
  return guarded([engine, request] { return pctdiff::rpkg::plotPages(engine, request); });
}

static const R_CallMethodDef kCallRoutines[] = {
    {"pctdiff_run", reinterpret_cast<DL_FUNC>(&pctdiff_run), 1},
    {"pctdiff_run_threads", reinterpret_cast<DL_FUNC>(&pctdiff_run_threads), 2},
    {"pctdiff_curves", reinterpret_cast<DL_FUNC>(&pctdiff_curves), 2},
    {"pctdiff_statistic", reinterpret_cast<DL_FUNC>(&pctdiff_statistic), 4},
    {"pctdiff_plot", reinterpret_cast<DL_FUNC>(&pctdiff_plot), 2},
    {nullptr, nullptr, 0}};

void R_init_pctdiff(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, kCallRoutines, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
}

}  // extern "C"
