// Run under node, the program sees node's environment, as a native program sees its own
// (the C library of the web build otherwise starts from a fixed one).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  Object.assign(ENV, process.env);
});
