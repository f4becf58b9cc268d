# The test that stands for the parts of the suite that were not built: it
# fails, naming what to install, so the suite never passes with them left out.
message(FATAL_ERROR "Not built, so not run, because these are not installed:\n  ${MISSING}\n"
                    "Install them, run `cmake ${BUILD}` so that it looks for them again, "
                    "then `make test`.")
