using System;
using System.Diagnostics;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // A counting score shown by a digit display, which rebuilds its row on every change, against a glyph text,
    // which replaces only the digits that change: time and managed bytes allocated per SetNumber, the digit display
    // the baseline. Run on demand:
    //     fenra_script_test_host <build>/tests/managed/GameTests/Data --tests=DisplayBenchmark
    public static class DisplayBenchmark
    {
        private const int Calls = 3000;
        // Destroyed digits leave at the end of a frame: one frame (not timed) after this many calls.
        private const int CallsPerFrame = 100;

        private struct Measured
        {
            public double microseconds;
            public double bytes;
        }

        private static Measured Measure(Action<int> setNumber)
        {
            // Six digits throughout, as a glyph text's callers keep one length.
            int score = 100000;
            for (int i = 0; i < CallsPerFrame; i++)
                setNumber(score += 37);
            NativeHooks.StepFrames(1);
            long ticks = 0;
            long bytes = 0;
            for (int batch = 0; batch < Calls / CallsPerFrame; batch++)
            {
                long allocatedBefore = GC.GetAllocatedBytesForCurrentThread();
                Stopwatch watch = Stopwatch.StartNew();
                for (int i = 0; i < CallsPerFrame; i++)
                    setNumber(score += 37);
                watch.Stop();
                bytes += GC.GetAllocatedBytesForCurrentThread() - allocatedBefore;
                ticks += watch.ElapsedTicks;
                NativeHooks.StepFrames(1);
            }
            return new Measured { microseconds = ticks * 1e6 / Stopwatch.Frequency / Calls, bytes = (double)bytes / Calls };
        }

        [Benchmark]
        public static void SetNumberOfACountingScore()
        {
            using (TestScene scene = new TestScene())
            {
                Bank.Make(scene, null);
                GameObject rowHolder = Bank.Asleep(scene, "Row");
                DigitDisplay row = rowHolder.AddComponent<DigitDisplay>();
                row.template = Bank.Child(scene, rowHolder, "Template", Vector3.zero).transform;
                row.spacing = 1;
                rowHolder.active = true;
                GameObject glyphHolder = Bank.Asleep(scene, "Glyphs");
                GlyphText glyphs = glyphHolder.AddComponent<GlyphText>();
                glyphs.glyphSlots = new Transform[6];
                for (int slot = 0; slot < 6; slot++)
                    glyphs.glyphSlots[slot] = Bank.Child(scene, glyphHolder, "Slot", new Vector3(-slot, 0, 0)).transform;
                glyphHolder.active = true;
                NativeHooks.StepFrames(1);

                Measured rebuilt = Measure(row.SetNumber);
                Measured replaced = Measure(glyphs.SetNumber);
                Console.WriteLine("DigitDisplay.SetNumber: {0:F2} us, {1:F0} managed bytes per call (baseline)",
                                  rebuilt.microseconds, rebuilt.bytes);
                Console.WriteLine("GlyphText.SetNumber:    {0:F2} us, {1:F0} managed bytes per call", replaced.microseconds,
                                  replaced.bytes);
                Console.WriteLine("GlyphText / DigitDisplay: time {0:F3}, bytes {1:F3}",
                                  replaced.microseconds / rebuilt.microseconds, replaced.bytes / rebuilt.bytes);
            }
        }
    }
}
