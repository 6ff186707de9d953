// The routines R calls (.Call) and their registration. Every routine
// returns list(result = ...) or, when the run was refused or failed,
// list(error = list(kind, message)), which R/pctdiff.R signals as a
// condition of class "pctdiff_error": no C++ exception leaves this file.

#include <R_ext/Rdynload.h>

#include <exception>
#include <new>
#include <string>

#include "bridge.h"

namespace {

Rcpp::List failure(const char* kind, const std::string& message) {
  Rcpp::CharacterVector text(1);
  SET_STRING_ELT(
      text, 0, Rf_mkCharLenCE(message.data(), static_cast<int>(message.size()), CE_UTF8));
  return Rcpp::List::create(
      Rcpp::_["error"] = Rcpp::List::create(Rcpp::_["kind"] = kind, Rcpp::_["message"] = text));
}

template <class Run>
SEXP guarded(Run run) {
  try {
    const Rcpp::List result = run();
    return Rcpp::List::create(Rcpp::_["result"] = result);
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

SEXP pctdiff_engine() {
  return guarded([] { return pctdiff::rpkg::engineTraits(); });
}

static const R_CallMethodDef kCallRoutines[] = {
    {"pctdiff_run", reinterpret_cast<DL_FUNC>(&pctdiff_run), 1},
    {"pctdiff_run_threads", reinterpret_cast<DL_FUNC>(&pctdiff_run_threads), 2},
    {"pctdiff_engine", reinterpret_cast<DL_FUNC>(&pctdiff_engine), 0},
    {nullptr, nullptr, 0}};

void R_init_pctdiff(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, kCallRoutines, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
}

}  // extern "C"
