// rack-sim --link PATH: the demo's rack on a pseudo-terminal. Slot 1 is a
// pulse counter (Impuls), slot 2 sixteen discrete inputs (87053), slot 3
// eight 4..20 mA inputs (87017rw). A message every 3 s, every third one asks
// for the set-points.
#include <cmath>
#include <cstdio>
#include <string>

#include "rack_sim.h"
#include "vse_rack_demo.h"

int main(int argc, char **argv)
{
    RackSim sim;
    sim.setEcho(true);
    int tick = 0;
    double pulses = 12.5;
    std::string lastAnswer;
    auto send = [&] {
        ++tick;
        const auto answers = sim.answers();
        if (!answers.empty() && answers.back() != lastAnswer) {
            lastAnswer = answers.back();
            std::printf("set-points: %s\n", lastAnswer.c_str());
            std::fflush(stdout);
        }
        pulses += 0.25 * (1 + tick % 3);
        sim.setSegment(1, RackSim::field(pulses, 9, 2));

        const bool pump1 = (tick / 10) % 2 == 0;
        std::string inputs(16, '0');
        inputs[0] = pump1 ? '1' : '0';
        inputs[1] = pump1 ? '0' : '1';
        inputs[3] = tick % 25 == 0 ? '1' : '0';
        sim.setSegment(2, inputs);

        std::string analog;
        for (int ch = 0; ch < 8; ++ch) {
            const double mA = 12.0 + (ch < 5 ? 6.0 : 1.0) * std::sin(tick / 15.0 + ch);
            analog += RackSim::field(mA, 7, 3);
        }
        sim.setSegment(3, analog);

        sim.sendMessage(tick % 3 == 0);
    };
    return runLinkedDevice(argc, argv, sim, 3000, send);
}
