// vse-sim --link PATH: the three VSE devices of the demo on a pseudo-terminal.
#include <cmath>

#include "vse_rack_demo.h"
#include "vse_sim.h"

// Runs three VSE devices at 7359, 7360 and 7362. Their floats swing sinusoidally and their
// integers count up slowly, once a second.
int main(int argc, char **argv)
{
    VseSim sim;
    int second = 0;
    auto update = [&] {
        // t takes second before it is incremented, while the integers use the new value.
        const double t = second++;
        sim.setValues(7359, {float(12.5 + 2.0 * std::sin(t / 30)), int32_t(100000 + second / 4), float(229.5 + std::sin(t / 7))});
        sim.setValues(7360, {float(8.25 + 1.5 * std::cos(t / 40)), int32_t(54000 + second / 6), float(231.0 + std::cos(t / 9))});
        sim.setValues(7362, {float(3.75 + 0.5 * std::sin(t / 20)), int32_t(21000 + second / 10), float(228.0 + std::sin(t / 11))});
    };
    // The devices have values before the line exists.
    update();
    return runLinkedDevice(argc, argv, sim, 1000, update);
}
