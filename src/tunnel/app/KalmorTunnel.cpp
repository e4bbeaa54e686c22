// KalmorTunnel: the SSH tunnel utility (see tunnel/dmTunnel.h). Runs until
// it is terminated; "/acceptkey" lets the operator accept host keys.
#include "tunnel/dmTunnel.h"

int main(int argc, char** argv) { kalmor::RunKalmorTunnel(argc, argv); }
