# The public studies of the README's examples, exported from R's survival
# package as the README's commands export them. Rerun from the repository
# root with:
#   Rscript tests/data/public/make_public_files.R
library(survival)
dir <- "tests/data/public"
write.csv(retinopathy, file.path(dir, "retinopathy.csv"), row.names = FALSE, quote = FALSE)
write.csv(pbc, file.path(dir, "pbc.csv"), row.names = FALSE, quote = FALSE)
write.csv(colon[colon$etype == 2, ], file.path(dir, "colon-death.csv"), row.names = FALSE,
          quote = FALSE)
write.csv2(pbc, file.path(dir, "pbc-semicolon.csv"), row.names = FALSE, quote = FALSE)
