# Small text files: positionnements.txt, QV_Ident.ini, QVSimu.ini, the trace
# log and the control-unit simulator's scene files.
xelto_fuzz_target(textfiles MAX_LEN 65536 DEPS xelto_core xelto_simarm xelto_ecusim)
