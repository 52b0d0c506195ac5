using System;
using System.Reflection;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The banks' slots: scenes fill them by field, so the order and kinds of the fields are their layout.
    public static class BankTests
    {
        private static string FieldNames(Type type, BindingFlags flags)
        {
            FieldInfo[] fields = type.GetFields(flags | BindingFlags.Public | BindingFlags.DeclaredOnly);
            string[] names = new string[fields.Length];
            for (int i = 0; i < fields.Length; i++)
                names[i] = fields[i].Name;
            return string.Join(" ", names);
        }

        [Test]
        public static void TheSoundBankHoldsItsThirtyOneSlotsInOrder()
        {
            const string expected =
                "arrowPlaced arrowRemoved arrowRefused hazardLaunch cameraMove goalOpened goalLanded teleportIn nestOpen " +
                "introSwitch buttonPress plateTrigger walkerSquash enemyFall teleportOut gate floorCrumble clockTick " +
                "stopPad starReveal trapSnap bonusCollect creatureCall pickupHold trapCatch walkerFall creatureHit " +
                "chainComplete savedVoices hazardHits pieceBreaks";
            Assert.AreEqual(expected, FieldNames(typeof(SoundBank), BindingFlags.Instance), "the slots");
            FieldInfo[] fields = typeof(SoundBank).GetFields(BindingFlags.Instance | BindingFlags.Public);
            for (int i = 0; i < fields.Length; i++)
                Assert.AreEqual(i < 28 ? typeof(AudioClip) : typeof(AudioClip[]), fields[i].FieldType, fields[i].Name);
            using (TestScene scene = new TestScene())
            {
                SoundBank bank = scene.Add<SoundBank>("Sounds");
                Assert.IsTrue(SoundBank.instance == bank, "the scene's bank");
            }
        }

        [Test]
        public static void TheMusicBankHoldsATrackPerNumber()
        {
            Assert.AreEqual("track1 track2 track3 track4 track5 track6 track7 track8 track9 track10 track11 track12 track13 " +
                            "track14", FieldNames(typeof(MusicBank), BindingFlags.Instance), "a clip per track");
            using (TestScene scene = new TestScene())
            {
                MusicBank bank = scene.Add<MusicBank>("Music");
                Assert.IsTrue(MusicBank.instance == bank, "the scene's bank");
                Assert.IsTrue(bank.Clip(8) == null && bank.Clip(0) == null && bank.Clip(15) == null, "no clips placed, none given");
            }
        }

        [Test]
        public static void ThePrefabBankCopiesItsFirstThirteenPrefabsIntoTheStatics()
        {
            FieldInfo[] instanceFields =
                typeof(PrefabBank).GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.DeclaredOnly);
            FieldInfo[] staticFields =
                typeof(PrefabBank).GetFields(BindingFlags.Static | BindingFlags.Public | BindingFlags.DeclaredOnly);
            Assert.AreEqual(16, instanceFields.Length, "16 fields");
            Assert.AreEqual("digits walkerShadow catchEffect",
                            instanceFields[13].Name + " " + instanceFields[14].Name + " " + instanceFields[15].Name,
                            "the three read through the instance");
            Assert.AreEqual(14, staticFields.Length, "the instance and 13 statics");
            using (TestScene scene = new TestScene())
            {
                GameObject holder = Bank.Asleep(scene, "Bank");
                PrefabBank bank = holder.AddComponent<PrefabBank>();
                Assert.AreEqual(10, bank.digits.Length, "ten empty digits");
                GameObject[] prefabs = new GameObject[13];
                for (int i = 0; i < 13; i++)
                {
                    prefabs[i] = scene.Make("Prefab" + i);
                    instanceFields[i].SetValue(bank, prefabs[i]);
                }
                holder.active = true;
                Assert.IsTrue(PrefabBank.instance == bank, "the scene's bank");
                int copied = 0;
                foreach (FieldInfo field in staticFields)
                {
                    if (field.FieldType != typeof(GameObject))
                        continue;
                    Assert.IsTrue((GameObject)field.GetValue(null) == prefabs[copied], field.Name + " in field order");
                    copied++;
                }
                Assert.AreEqual(13, copied, "13 copied");
                Assert.IsTrue(PrefabBank.ScorePopupPrefab == prefabs[10], "the popup is the eleventh");
            }
        }
    }
}
