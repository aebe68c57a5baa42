// Defines one global integer, zero at start, with external linkage.
int qor_placeholder_app = 0;
