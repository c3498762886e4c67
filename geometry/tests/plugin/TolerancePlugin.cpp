// A test plug-in that carries its own copy of the geometry classes. Its only
// code is the tolerance object that the link pulls in and exports.
