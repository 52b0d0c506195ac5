using System;
using Object = FenraEngine.Object;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The level select's screen: its strip of nine cells over the saved game, its buttons and the drag, at 50
    // frames a second. Changes of scene are left pending.
    public static class LevelSelectScreenTests
    {
        private sealed class Strip
        {
            public LevelSelect select;
            public Button3D play;
            public Button3D back;
            public Button3D previous;
            public Button3D next;
            public readonly Mesh[] faces = new Mesh[5];
            public readonly Mesh[] gates = new Mesh[3];
            public readonly Mesh[] stars = new Mesh[4];

            public Button3D Cell(int offset)
            {
                return select.cells[offset + 4];
            }

            public Mesh Face(int offset)
            {
                return ((MeshFilter)Cell(offset).GetComponent(typeof(MeshFilter))).sharedMesh;
            }

            public MeshFilter Stars(int offset)
            {
                return select.cellStars[offset + 4];
            }
        }

        private static Mesh Named(string name)
        {
            Mesh mesh = new Mesh();
            mesh.name = name;
            return mesh;
        }

        private static Button3D MakeButton(TestScene scene, string name, int index)
        {
            Button3D button = Bank.Square(scene, name).AddComponent<Button3D>();
            button.index = index;
            return button;
        }

        private static DigitDisplay MakeDisplay(TestScene scene, string name)
        {
            return scene.Add<DigitDisplay>(name);
        }

        /// The screen over the store as the test left it, started.
        private static Strip MakeStrip(TestScene scene)
        {
            Bank.Make(scene, null);
            Strip strip = new Strip();
            GameObject holder = Bank.Asleep(scene, "Select");
            strip.select = holder.AddComponent<LevelSelect>();
            strip.play = MakeButton(scene, "Play", 0);
            strip.back = MakeButton(scene, "Back", 0);
            strip.previous = MakeButton(scene, "Previous", -1);
            strip.next = MakeButton(scene, "Next", 1);
            strip.select.menuButtons = new Button3D[] { strip.play, strip.back, strip.previous, strip.next };
            strip.select.cells = new Button3D[9];
            strip.select.cellStars = new MeshFilter[9];
            for (int j = 0; j < 9; j++)
            {
                strip.select.cells[j] = MakeButton(scene, "Cell" + (j - 4), j - 4);
                strip.select.cellStars[j] = (MeshFilter)Bank.Square(scene, "Stars" + (j - 4)).GetComponent(typeof(MeshFilter));
            }
            string[] faceNames = { "locked", "plain", "badge1", "badge2", "badge3" };
            for (int i = 0; i < 5; i++)
                strip.faces[i] = Named(faceNames[i]);
            string[] gateNames = { "closed", "open", "passed" };
            for (int i = 0; i < 3; i++)
                strip.gates[i] = Named(gateNames[i]);
            for (int i = 0; i < 4; i++)
                strip.stars[i] = Named("stars" + i);
            strip.select.faceMeshes = strip.faces;
            strip.select.gateMeshes = strip.gates;
            strip.select.starMeshes = strip.stars;
            strip.select.levelNumberDisplay = MakeDisplay(scene, "Number");
            strip.select.totalStarsDisplay = MakeDisplay(scene, "Total");
            strip.select.gateRequiredDisplay = MakeDisplay(scene, "Required");
            strip.select.gateTotalDisplay = MakeDisplay(scene, "Held");
            holder.active = true;
            NativeHooks.StepFrames(2);
            return strip;
        }

        private static void WithStrip(Action<TestScene> test)
        {
            SceneFader.ForgetRequests();
            ClockScene.Run(test, () => {
                SceneFader.ForgetRequests();
                TouchInput.touchBegan = false;
                Object.DestroyImmediate(MusicPlayer.Instance().gameObject);
            });
        }

        /// The digits a display shows, left to right.
        private static string Digits(DigitDisplay display)
        {
            string digits = "";
            foreach (Transform child in display.transform)
                digits += child.gameObject.name.Substring(5, 1);
            return digits;
        }

        private static void OpenLevels(int count)
        {
            PlayerPrefs.SetString("0_LevelOpen1", new string('1', count) + new string('0', 61 - count));
        }

        [Test]
        public static void ANewProfileCentresOnLevelOneWithTheLevelsAfterItLocked()
        {
            WithStrip(scene => {
                Strip strip = MakeStrip(scene);
                Assert.AreEqual(1, strip.select.selectedLevel, "centred on level 1");
                for (int offset = -4; offset < 0; offset++)
                {
                    Assert.IsTrue(strip.Cell(offset).disabled, "cell " + offset + " disabled");
                    Assert.IsFalse(strip.Cell(offset).renderer.enabled || strip.Stars(offset).renderer.enabled,
                                   "cell " + offset + " hidden with its stars");
                }
                Assert.IsTrue(strip.Face(0) == strip.faces[1] && !strip.Cell(0).disabled, "level 1: plain and playable");
                Assert.IsTrue(strip.Stars(0).renderer.enabled && strip.Stars(0).sharedMesh == strip.stars[0], "no stars yet");
                for (int offset = 1; offset <= 4; offset++)
                {
                    Assert.IsTrue(strip.Face(offset) == strip.faces[0], "level " + (offset + 1) + " locked");
                    Assert.IsTrue(strip.Cell(offset).disabled && strip.Cell(offset).renderer.enabled, "shown, disabled");
                    Assert.IsFalse(strip.Stars(offset).renderer.enabled, "without stars");
                }
                Assert.IsTrue(strip.previous.disabled && !strip.next.disabled && !strip.play.disabled, "previous disabled");
                Assert.AreEqual("001", Digits(strip.select.levelNumberDisplay), "the level's number");
                Assert.AreEqual("0", Digits(strip.select.totalStarsDisplay), "no stars");
                Assert.AreEqual(8, MusicPlayer.CurrentTrack(), "the menu track");
            });
        }

        [Test]
        public static void AStarGateIsClosedBelowItsStarsOpenAtThemAndPassedOnceWon()
        {
            WithStrip(scene => {
                OpenLevels(20);
                SaveGame.SetTotalStars(54);
                Strip strip = MakeStrip(scene);
                Assert.AreEqual(20, strip.select.selectedLevel, "the gate is the first unfinished level");
                Assert.IsTrue(strip.Face(0) == strip.gates[0], "closed gate");
                Assert.IsTrue(strip.Cell(0).disabled && strip.play.disabled, "neither the cell nor play plays it");
                Assert.AreEqual("54", Digits(strip.select.gateTotalDisplay), "the stars held");
                Assert.AreEqual("55", Digits(strip.select.gateRequiredDisplay), "the stars asked for");
                Assert.IsFalse(strip.Stars(0).renderer.enabled, "a gate shows no stars");

                SaveGame.SetTotalStars(55);
                strip.select.Refresh();
                NativeHooks.StepFrames(1);
                Assert.IsTrue(strip.Face(0) == strip.gates[1] && !strip.Cell(0).disabled && !strip.play.disabled, "open");
                Assert.AreEqual("", Digits(strip.select.gateTotalDisplay) + Digits(strip.select.gateRequiredDisplay),
                                "the gate displays are cleared");
                Assert.IsFalse(strip.Stars(0).renderer.enabled, "still no stars");

                SaveGame.SetLevelStars(20, 2, 1);
                SaveGame.SetTotalStars(0);
                strip.select.Refresh();
                Assert.IsTrue(strip.Face(0) == strip.gates[2] && !strip.Cell(0).disabled, "passed, whatever the total");
                Assert.IsFalse(strip.Stars(0).renderer.enabled, "and no stars");
            });
        }

        [Test]
        public static void EveryLevelShowsTheBadgeOfTheTable()
        {
            int[][] table = {
                new int[] {20, 40, 61},
                new int[] {23, 26, 29, 45, 55, 57, 59},
                new int[] {35, 43},
                new int[] {30, 39, 48, 52},
            };
            int[] badgeOfRow = { 4, 1, 2, 3 };
            for (int level = 1; level <= 61; level++)
            {
                int expected = 0;
                for (int row = 0; row < table.Length; row++)
                    expected = Array.IndexOf(table[row], level) >= 0 ? badgeOfRow[row] : expected;
                Assert.AreEqual(expected, LevelSelect.BadgeOf(level), "level " + level);
            }
            WithStrip(scene => {
                OpenLevels(61);
                SaveGame.SetTotalStars(333);
                Strip strip = MakeStrip(scene);
                Assert.AreEqual(61, strip.select.selectedLevel, "all open: the last");
                Assert.IsTrue(strip.next.disabled && !strip.previous.disabled, "next disabled at 61");
                int[] levels = { 30, 35, 23, 24 };
                int[] faces = { 4, 3, 2, 1 };
                SaveGame.SetLevelStars(24, 3, 1);
                for (int i = 0; i < levels.Length; i++)
                {
                    strip.select.selectedLevel = levels[i];
                    strip.select.Refresh();
                    Assert.IsTrue(strip.Face(0) == strip.faces[faces[i]], "level " + levels[i] + ": face " + faces[i]);
                }
                Assert.IsTrue(strip.Stars(0).sharedMesh == strip.stars[3], "level 24's three stars");
            });
        }

        [Test]
        public static void TheButtonsPageGoBackAndPlayThroughTheStoryWhereAChapterStarts()
        {
            WithStrip(scene => {
                OpenLevels(61);
                Strip strip = MakeStrip(scene);
                strip.select.selectedLevel = 10;
                strip.select.Refresh();
                ButtonTests.PressNow(strip.Cell(2));
                Assert.AreEqual("load Board-12 via", SceneFader.PendingState(), "two right of 10 plays 12");
                SceneFader.ForgetRequests();
                ButtonTests.PressNow(strip.Cell(1));
                Assert.AreEqual("load Chapter2 via", SceneFader.PendingState(), "11 starts chapter 2: its story first");
                Assert.AreEqual(11, StoryScreen.chapterLevel, "then level 11");
                SceneFader.ForgetRequests();
                ButtonTests.PressNow(strip.play);
                Assert.AreEqual("load Board-10 via", SceneFader.PendingState(), "play: the selected level");
                SceneFader.ForgetRequests();

                ButtonTests.PressNow(strip.next);
                Assert.AreEqual(11, strip.select.selectedLevel, "next page");
                ButtonTests.PressNow(strip.previous);
                ButtonTests.PressNow(strip.previous);
                Assert.AreEqual(9, strip.select.selectedLevel, "previous page twice");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("009", Digits(strip.select.levelNumberDisplay), "shown in three digits");
                ButtonTests.PressNow(strip.back);
                Assert.AreEqual("load MainMenu", SceneFader.PendingState(), "back: the main menu, directly");
            });
        }

        [Test]
        public static void TheMenuTrackPlayingAlreadyGoesOn()
        {
            WithStrip(scene => {
                MusicPlayer.PlayTrack(8);
                NativeHooks.StepFrames(60);
                float volume = MusicPlayer.Instance().volume;
                Assert.IsTrue(volume > 0.5f, "faded up: " + volume);
                MakeStrip(scene);
                Assert.IsTrue(MusicPlayer.Instance().volume >= volume, "not started again");
            });
        }

        // A finger put down at x, then moved by dx in each of the frames; the selected level after each frame.
        private static int[] Drag(Strip strip, int finger, float x, float dx, int frames)
        {
            int[] selected = new int[frames];
            DeviceHooks.Finger(0, finger, x, 200.0f);
            NativeHooks.StepFrames(1);
            for (int frame = 0; frame < frames; frame++)
            {
                if (dx != 0.0f)
                {
                    x += dx;
                    DeviceHooks.Finger(1, finger, x, 200.0f);
                }
                NativeHooks.StepFrames(1);
                selected[frame] = strip.select.selectedLevel;
            }
            DeviceHooks.Finger(3, finger, x, 200.0f);
            NativeHooks.StepFrames(2);
            return selected;
        }

        // The drag's steps: each one level in the direction, the first at least 0.1 s (five frames) after the drag
        // began and each later one 0.1 s after the one before (within the frame the timer runs out in); their count.
        private static int CheckSteps(int[] selected, int from, int direction, string what)
        {
            int steps = 0;
            int lastStep = 0;
            int level = from;
            for (int frame = 0; frame < selected.Length; frame++)
            {
                if (selected[frame] == level)
                    continue;
                Assert.AreEqual(level + direction, selected[frame], what + ": one level at a time");
                int gap = frame - lastStep;
                Assert.IsTrue(gap >= 5 && gap <= 6, what + ": a step " + gap + " frames after the one before");
                lastStep = frame;
                level = selected[frame];
                steps++;
            }
            return steps;
        }

        [Test]
        public static void ADragStepsOncePerTenthOfASecondOfMovingFramesWithinOneToSixtyOne()
        {
            WithStrip(scene => {
                OpenLevels(30);
                Strip strip = MakeStrip(scene);
                Assert.AreEqual(30, strip.select.selectedLevel, "from 30");
                int steps = CheckSteps(Drag(strip, 70, 100.0f, 2.0f, 30), 30, -1, "a finger moving right goes back");
                Assert.IsTrue(steps >= 4, steps + " steps in 0.6 s");
                int reached = strip.select.selectedLevel;

                int[] still = Drag(strip, 71, 100.0f, 0.0f, 50);
                Assert.AreEqual(reached, still[49], "a still finger never steps");

                Assert.AreEqual(steps, CheckSteps(Drag(strip, 72, 300.0f, -2.0f, 30), reached, 1, "left goes on"),
                                "as many steps the other way");
                Assert.AreEqual(30, strip.select.selectedLevel, "back at 30");

                strip.select.selectedLevel = 61;
                Drag(strip, 73, 300.0f, -2.0f, 30);
                Assert.AreEqual(61, strip.select.selectedLevel, "held at 61");
                strip.select.selectedLevel = 1;
                Drag(strip, 74, 100.0f, 2.0f, 30);
                Assert.AreEqual(1, strip.select.selectedLevel, "held at 1");
            });
        }
    }
}
