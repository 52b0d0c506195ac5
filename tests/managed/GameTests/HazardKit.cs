using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // Prey that only records what predators do to it, and moves at a set velocity.
    public class TestPrey : MonoBehaviour, IPrey
    {
        public int kills;
        public bool targeted;
        public Vector3 velocity;

        public void Kill()
        {
            kills++;
        }

        public bool IsTargeted()
        {
            return targeted;
        }

        public void SetTargeted(bool value)
        {
            targeted = value;
        }

        private void Update()
        {
            transform.position = transform.position + velocity * Time.deltaTime;
        }
    }

    // A script that is no prey.
    public class NotPrey : MonoBehaviour
    {
    }

    // The rules harness with what launchers, hazards, alarm pads and predators make besides their moves: a sound bank
    // of silent clips with every clip asked for logged, and the prefab bank's hazard, predator and effects as named
    // inactive objects whose copies are found by name. The bank's statics, the copies and the log are gone afterwards.
    public sealed class HazardKit
    {
        public readonly BoardScene board;
        public SoundBank sounds;
        public PrefabBank bank;
        public GameObject hazardPrefab;
        public GameObject predatorPrefab;
        /// Every clip asked for, in order, before the player's throttle.
        public readonly List<AudioClip> heard = new List<AudioClip>();

        private HazardKit(BoardScene board)
        {
            this.board = board;
        }

        public static void Run(Action<HazardKit> test)
        {
            BoardScene.Run(board => {
                SoundPlayerTests.Fresh();
                HazardKit kit = new HazardKit(board);
                try
                {
                    kit.Stock();
                    test(kit);
                }
                finally
                {
                    Forget();
                }
            });
        }

        private static void Forget()
        {
            SoundPlayer.requested = null;
            PrefabBank.RollingHazardPrefab = null;
            PrefabBank.LauncherEffectPrefab = null;
            PrefabBank.ExplosionEffectPrefab = null;
            PrefabBank.PredatorPrefab = null;
            foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
            {
                GameObject made = found as GameObject;
                if (made != null && made.transform.parent == null &&
                    (made.name.EndsWith("(Clone)") || made.name == GameConstants.FlashObjectName))
                    Object.DestroyImmediate(made);
            }
            SoundPlayerTests.Fresh();
        }

        private void Stock()
        {
            sounds = Bank.Asleep(board.scene, "Sounds").AddComponent<SoundBank>();
            sounds.hazardLaunch = SoundPlayerTests.Clip();
            sounds.gate = SoundPlayerTests.Clip();
            sounds.trapCatch = SoundPlayerTests.Clip();
            sounds.hazardHits = new[] {SoundPlayerTests.Clip(), SoundPlayerTests.Clip()};
            sounds.gameObject.active = true;
            bank = Bank.Make(board.scene, null);
            bank.catchEffect = Far("Caught");
            hazardPrefab = Far("Hazard");
            hazardPrefab.AddComponent<RollingHazard>();
            predatorPrefab = Far("Predator");
            // A turned prefab: its copies keep the prefab's rotation.
            predatorPrefab.transform.rotation = Quaternion.Euler(0, 45, 0);
            PrefabBank.RollingHazardPrefab = hazardPrefab;
            PrefabBank.LauncherEffectPrefab = Far("Muzzle");
            PrefabBank.ExplosionEffectPrefab = Far("Explosion");
            PrefabBank.PredatorPrefab = predatorPrefab;
            SoundPlayer.requested = (clip, interval) => heard.Add(clip);
        }

        /// An inactive prefab far off the board.
        private GameObject Far(string name)
        {
            GameObject prefab = Bank.Asleep(board.scene, name);
            prefab.transform.position = new Vector3(100, 100, 100);
            return prefab;
        }

        /// How often the clip was asked for.
        public int Heard(AudioClip clip)
        {
            int count = 0;
            foreach (AudioClip each in heard)
            {
                if (each == clip)
                    count++;
            }
            return count;
        }

        /// The live hazards, in no particular order.
        public static List<RollingHazard> Hazards()
        {
            List<RollingHazard> found = new List<RollingHazard>();
            foreach (Object each in Object.FindObjectsOfType(typeof(RollingHazard)))
            {
                RollingHazard hazard = each as RollingHazard;
                if (hazard != null && hazard.gameObject.name.EndsWith("(Clone)") && !hazard.IsExploded())
                    found.Add(hazard);
            }
            return found;
        }

        public static List<Predator> Predators()
        {
            List<Predator> found = new List<Predator>();
            foreach (Object each in Object.FindObjectsOfType(typeof(Predator)))
            {
                Predator predator = each as Predator;
                if (predator != null)
                    found.Add(predator);
            }
            return found;
        }

        /// A started test prey at the position with the tag, its x scale given.
        public TestPrey Prey(Vector3 position, string tag, float scale)
        {
            GameObject made = board.scene.Make("Prey");
            made.transform.position = position;
            made.transform.localScale = new Vector3(scale, scale, scale);
            made.tag = tag;
            TestPrey prey = made.AddComponent<TestPrey>();
            BoardScene.Steps(1);
            return prey;
        }
    }
}
