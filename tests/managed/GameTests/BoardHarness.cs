using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // A walker that only steps: the base walker with the variants' fixed-step handler and nothing else.
    public class PlainStepWalker : Walker
    {
        private void FixedUpdate()
        {
            if (released)
                Step();
        }
    }

    // A unit the walkers enter, counting the entries and optionally turning the walker.
    public class CountingPiece : MonoBehaviour, IUnit, IEnterable
    {
        public int kind = UnitKind.DirectionPad;
        public int entries;
        public int turnTo = -1;

        public int GetKind()
        {
            return kind;
        }

        public void OnEnter(GridMover mover)
        {
            entries++;
            if (turnTo >= 0)
                mover.direction = turnTo;
        }
    }

    // The rules harness: a board scene of its own at 50 frames a second (so one fixed step of 0.02 s a frame), a
    // fixed random seed, a fresh board, level director and walker registry, and everything the level made gone
    // afterwards.
    public sealed class BoardScene : IDisposable
    {
        public readonly TestScene scene = new TestScene();

        public BoardScene()
        {
            Time.captureFramerate = 50;
            Store.Fresh();
            NativeHooks.UseBuiltTags();
            FenraEngine.Random.seed = 7;
            ForgetLevel();
            scene.Add<WalkerRegistry>("Registry");
        }

        public void Dispose()
        {
            ForgetLevel();
            scene.Dispose();
            NativeHooks.SetFrameRate(50);
        }

        /// The per-level singletons and the walkers still registered go, as a scene change takes them.
        public static void ForgetLevel()
        {
            foreach (Walker walker in WalkerRegistry.walkers.ToArray())
            {
                if (walker != null)
                    Object.DestroyImmediate(walker.gameObject);
            }
            WalkerRegistry.walkers.Clear();
            Object.DestroyImmediate(Board.Instance.gameObject);
            Object.DestroyImmediate(LevelDirector.Instance.gameObject);
        }

        public static void Run(Action<BoardScene> test)
        {
            using (BoardScene board = new BoardScene())
                test(board);
        }

        public GameObject At(string name, float x, float z, float yaw)
        {
            GameObject made = scene.Make(name);
            made.transform.position = new Vector3(x, 0.0f, z);
            made.transform.eulerAngles = new Vector3(0.0f, yaw, 0.0f);
            return made;
        }

        /// Solid floor tiles on the cells, started.
        public List<FloorTile> Floor(params int[] cells)
        {
            List<FloorTile> tiles = new List<FloorTile>();
            for (int i = 0; i + 1 < cells.Length; i += 2)
                tiles.Add(At("Tile", cells[i], cells[i + 1], 0.0f).AddComponent<FloorTile>());
            NativeHooks.StepFrames(1);
            foreach (FloorTile tile in tiles)
                tile.SetSolid(true);
            return tiles;
        }

        /// A floor strip from (x0, z) to (x1, z).
        public List<FloorTile> Row(int x0, int x1, int z)
        {
            List<int> cells = new List<int>();
            for (int x = x0; x <= x1; x++)
            {
                cells.Add(x);
                cells.Add(z);
            }
            return Floor(cells.ToArray());
        }

        /// A started walker of the class at the cell, facing the yaw, not yet released.
        public T Walker<T>(float x, float z, float yaw, string tag) where T : Walker
        {
            GameObject made = At("Walker", x, z, yaw);
            if (tag != null)
                made.tag = tag;
            T walker = made.AddComponent<T>();
            NativeHooks.StepFrames(1);
            return walker;
        }

        /// A released plain walker of the speed.
        public PlainStepWalker Released(float x, float z, float yaw, float speed)
        {
            PlainStepWalker walker = Walker<PlainStepWalker>(x, z, yaw, null);
            walker.speed = speed;
            walker.Release();
            return walker;
        }

        public static void Steps(int count)
        {
            NativeHooks.StepFrames(count);
        }
    }
}
