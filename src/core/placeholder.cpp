// Defines one global integer, set to 0, and nothing else.
int qor_placeholder_game = 0;
