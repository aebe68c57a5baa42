// Defines one global integer, initialised to zero, and nothing else.
int qor_placeholder_platform = 0;
