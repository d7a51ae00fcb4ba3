// Linked before a test program built for node: the program sees node's environment (getenv),
// as a native one sees its own.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  Object.assign(ENV, process.env);
});
