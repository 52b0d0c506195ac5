using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // 1000 changes of a text mesh's 32-character text through TextMesh.text against the text-mesh generator laying
    // out the same 1000 strings in the engine, in this run: what the binding and the mesh upload add to the layout.
    // Run with --tests=TextMeshBenchmark.
    public static class TextMeshBenchmark
    {
        private const int kChanges = 1000;
        private const int kRounds = 20;

        [Benchmark]
        public static void TextChangesAgainstTheGeneratorAlone()
        {
            using (TestScene scene = new TestScene())
            {
                Font font = RenderingHooks.CreateFont(0, 32, true, 16, 6, null);
                GameObject gameObject = scene.Make("Text");
                gameObject.AddComponent("MeshRenderer");
                TextMesh text = gameObject.AddComponent<TextMesh>();
                text.font = font;
                string[] texts = new string[kChanges];
                for (int i = 0; i < kChanges; i++)
                    texts[i] = string.Format("SCORE {0,8} TIME {1,4} LEVEL {2,2}", i * 37, i % 600, i % 61)
                                   .Substring(0, 32);
                double generator = BenchmarkTimer.BestMicroseconds(kRounds, () => RenderingHooks.GenerateTexts(font, texts));
                double changes = BenchmarkTimer.BestMicroseconds(kRounds, () =>
                {
                    for (int i = 0; i < kChanges; i++)
                        text.text = texts[i];
                });
                Console.WriteLine("{0} layouts by the generator: {1:F1} us (baseline)", kChanges, generator);
                Console.WriteLine("{0} TextMesh.text changes: {1:F1} us", kChanges, changes);
                Console.WriteLine("changes / layouts: {0:F3}", changes / generator);
                Object.DestroyImmediate(font);
            }
        }
    }
}
