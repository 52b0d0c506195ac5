using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The arrow kit with what creatures make: the sounds they ask for, by name and in order, the catch, break and
    // burst effects as named objects, and a main camera. Time runs at its normal pace again afterwards.
    public sealed class CreatureKit
    {
        public readonly ArrowKit kit;
        public readonly List<string> sounds = new List<string>();
        public Camera camera;
        private readonly Dictionary<AudioClip, string> names = new Dictionary<AudioClip, string>();

        private CreatureKit(ArrowKit kit)
        {
            this.kit = kit;
        }

        public BoardScene board
        {
            get { return kit.board; }
        }

        public static void Run(Action<CreatureKit> test)
        {
            ArrowKit.Run(kit => {
                CreatureKit creatures = new CreatureKit(kit);
                try
                {
                    creatures.Stock();
                    HostileWalkerTests.ClearFlashes();
                    test(creatures);
                }
                finally
                {
                    SoundPlayer.requested = null;
                    PrefabBank.ExplosionEffectPrefab = null;
                    Time.timeScale = 1.0f;
                }
            });
        }

        private AudioClip Named(string name)
        {
            AudioClip clip = SoundPlayerTests.Clip();
            names[clip] = name;
            return clip;
        }

        private void Stock()
        {
            SoundBank bank = kit.sounds;
            bank.creatureCall = Named("call");
            bank.creatureHit = Named("hit");
            bank.trapCatch = Named("explosion");
            bank.walkerSquash = Named("squash");
            bank.enemyFall = Named("enemyFall");
            bank.hazardHits = new[] {Named("caught")};
            bank.pieceBreaks = new[] {Named("break")};
            SoundPlayer.requested = (clip, interval) => {
                string name;
                if (clip != null && names.TryGetValue(clip, out name))
                    sounds.Add(name);
            };
            PrefabBank.instance.catchEffect = Far("Caught");
            PrefabBank.ExplosionEffectPrefab = Far("Burst");
            GameObject eye = board.At("Camera", 0, -10, 0);
            eye.transform.position = new Vector3(0, 10, -10);
            eye.tag = "MainCamera";
            camera = eye.AddComponent<Camera>();
        }

        private GameObject Far(string name)
        {
            GameObject prefab = Bank.Asleep(board.scene, name);
            prefab.transform.position = new Vector3(100, 100, 100);
            return prefab;
        }

        /// How often the named sound was asked for.
        public int Count(string sound)
        {
            return sounds.FindAll(s => s == sound).Count;
        }

        /// A creature of the class at (x, z) facing the yaw, its fields set before it wakes.
        public T Creature<T>(float x, float z, float yaw, Action<T> setUp) where T : Creature
        {
            GameObject made = Bank.Asleep(board.scene, typeof(T).Name);
            made.transform.position = new Vector3(x, 0, z);
            made.transform.eulerAngles = new Vector3(0, yaw, 0);
            T creature = made.AddComponent<T>();
            if (setUp != null)
                setUp(creature);
            made.active = true;
            return creature;
        }

        /// A rescue walker standing at the point, not released: the tracked one when it is the first.
        public RescueWalker Scout(float x, float z)
        {
            RescueWalker walker = board.Walker<RescueWalker>(0, 0, 90, GameConstants.RescueWalkerTag);
            walker.transform.position = new Vector3(x, 0, z);
            return walker;
        }

        /// A marker object at the point, for a wandering creature's home.
        public Transform Marker(float x, float z)
        {
            GameObject marker = board.scene.Make("Home");
            marker.transform.position = new Vector3(x, 0, z);
            return marker.transform;
        }
    }
}
