using System;
using System.Collections.Generic;
using System.Diagnostics;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The frame of a lit board with 0, 1, 4 and 8 live flashes (the short point lights of range 15 that hazards,
    // exits and goals spawn) against the same board that never had any: a 12 x 12 board of lit tiles with twenty
    // walkers' boxes on it, drawn by one camera from above into a render texture, a directional light over it. Each
    // measured frame is the engine's frame (the flashes' own updates and removals among its scripts), then as many
    // new flashes as keep the count live, then the cameras drawn. With 0, eight flashes were kept live through the
    // warm-up and are all gone before the measured frames: what spent flashes leave behind. Ratios to the board
    // without flashes within the one run. Run on demand:
    //     fenra_script_test_host <build>/tests/managed/GameTests/Data --tests=FlashBenchmark
    public static class FlashBenchmark
    {
        private const int Side = 12;
        private const int Boxes = 20;
        private const int WarmUpFrames = 30;
        private const int MeasuredFrames = 200;

        private struct FlashFigures
        {
            public double microseconds;
            public double live;
        }

        private static GameObject Cube(Vector3 position, Vector3 scale)
        {
            GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
            cube.transform.position = position;
            cube.transform.localScale = scale;
            return cube;
        }

        /// Microseconds a frame with `flashes` kept live, after `warmUpFlashes` kept live through the warm-up.
        private static FlashFigures Measure(int warmUpFlashes, int flashes)
        {
            FlashFigures figures = new FlashFigures();
            BoardScene.Run(board => {
                List<GameObject> made = new List<GameObject>();
                RenderTexture target = new RenderTexture(256, 256, 16);
                Camera camera = null;
                try
                {
                    for (int x = 0; x < Side; x++)
                    {
                        for (int z = 0; z < Side; z++)
                            made.Add(Cube(new Vector3(x, -0.05f, z), new Vector3(0.95f, 0.1f, 0.95f)));
                    }
                    for (int i = 0; i < Boxes; i++)
                        made.Add(Cube(new Vector3(i % Side, 0.3f, (i * 5) % Side), new Vector3(0.5f, 0.6f, 0.5f)));
                    GameObject sun = board.scene.Make("Sun");
                    Light light = sun.AddComponent<Light>();
                    light.type = LightType.Directional;
                    sun.transform.eulerAngles = new Vector3(50, 30, 0);
                    GameObject eye = board.scene.Make("Eye");
                    camera = eye.AddComponent<Camera>();
                    camera.targetTexture = target;
                    eye.transform.position = new Vector3(Side / 2.0f, 14, Side / 2.0f - 6);
                    eye.transform.LookAt(new Vector3(Side / 2.0f, 0, Side / 2.0f));
                    List<LightFlash> live = new List<LightFlash>();
                    int counted = 0;
                    long liveTotal = 0;
                    Stopwatch watch = new Stopwatch();
                    for (int frame = 0; frame < WarmUpFrames + MeasuredFrames; frame++)
                    {
                        bool measured = frame >= WarmUpFrames;
                        if (measured)
                            watch.Start();
                        BoardScene.Steps(1);
                        live.RemoveAll(f => f == null);
                        // The warm-up's flashes end ten frames before the measured ones begin.
                        int wanted = measured ? flashes : frame < WarmUpFrames - 10 ? warmUpFlashes : 0;
                        while (live.Count < wanted)
                        {
                            Vector3 at = new Vector3(FenraEngine.Random.Range(0.0f, Side), 0.3f,
                                                     FenraEngine.Random.Range(0.0f, Side));
                            live.Add(LightFlash.Spawn(at, new Color(0, 0, 1), RollingHazard.kFlashRange));
                        }
                        RenderingHooks.RenderCameras();
                        if (!measured)
                            continue;
                        watch.Stop();
                        counted++;
                        liveTotal += live.Count;
                    }
                    figures.microseconds = watch.ElapsedTicks * 1e6 / Stopwatch.Frequency / counted;
                    figures.live = (double)liveTotal / counted;
                    foreach (LightFlash flash in live)
                    {
                        if (flash != null)
                            Object.DestroyImmediate(flash.gameObject);
                    }
                }
                finally
                {
                    // The camera lets its texture go first, and the texture is no longer the one drawn into.
                    if (camera != null)
                        camera.targetTexture = null;
                    RenderTexture.active = null;
                    foreach (GameObject each in made)
                        Object.DestroyImmediate(each);
                    target.Release();
                    Object.DestroyImmediate(target);
                }
            });
            return figures;
        }

        [Benchmark]
        public static void FramesWithLiveFlashesAgainstNone()
        {
            RenderingHooks.UseRenderManager(256, 256);
            try
            {
                FlashFigures none = Measure(0, 0);
                Console.WriteLine("no flashes: {0:F1} us a frame (baseline)", none.microseconds);
                foreach (int count in new[] {0, 1, 4, 8})
                {
                    FlashFigures with = count == 0 ? Measure(8, 0) : Measure(count, count);
                    Console.WriteLine("{0} live flashes (mean {1:F1} at drawing): {2:F1} us a frame, ratio {3:F3}", count,
                                      with.live, with.microseconds, with.microseconds / none.microseconds);
                }
            }
            finally
            {
                RenderingHooks.UseRenderManager(0, 0);
            }
        }
    }
}
