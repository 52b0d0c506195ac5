using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // Bonus pickups that hold a rescue walker, and the chain of bonus items the walkers collect.
    public static class BonusTests
    {
        private static RescueWalker BonusScout(ArrowKit kit, float x, float z)
        {
            return kit.board.Walker<RescueWalker>(x, z, 90, GameConstants.RescueWalkerTag);
        }

        private static BonusPickup Pickup(ArrowKit kit, int x, int z)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Pickup");
            holder.transform.position = new Vector3(x + 0.2f, 0.4f, z);
            BonusPickup pickup = holder.AddComponent<BonusPickup>();
            pickup.visualPrefab = Bank.Asleep(kit.board.scene, "Visual");
            holder.active = true;
            BoardScene.Steps(1);
            return pickup;
        }

        [Test]
        public static void APickupHoldsOneRescueWalkerForAThousandOnce()
        {
            ArrowKit.Run(kit => {
                kit.board.Floor(1, 0);
                ArrowKit.Press(1, 0);
                BonusPickup pickup = Pickup(kit, 1, 0);
                Assert.AreEqual(new Vector3(1, 0, 0), pickup.transform.position, "on its cell");
                Assert.IsTrue(Board.Instance.GetUnit(1, 0) == (IUnit)pickup, "in place of the arrow");
                Assert.AreEqual(0, PlayerArrow.Count(), "which went");
                Assert.AreEqual(1, ArrowKit.Copies("Visual").Count, "its model");
                int before = ScoreCounter.Total();
                RescueWalker first = BonusScout(kit, 1, 0);
                RescueWalker second = BonusScout(kit, 1, 0);
                pickup.OnEnter(first);
                pickup.OnEnter(second);
                pickup.OnEnter(first);
                Assert.IsTrue(pickup.holding && pickup.GetHeld() == first && first.held, "the first is held");
                Assert.IsFalse(second.held, "the second is not");
                Assert.AreEqual(1000, ScoreCounter.Total() - before, "1000 once");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.pickupHold), "the hold sound");
                Assert.AreEqual(new Vector3(1, 0.3f, 0), ArrowKit.Copies("Puff")[0].transform.position, "puff at 0.3");
            });
        }

        [Test]
        public static void APickupWhoseWalkerIsKilledIsFreeAgainAndScoresAgain()
        {
            ArrowKit.Run(kit => {
                kit.board.Floor(1, 0);
                BonusPickup pickup = Pickup(kit, 1, 0);
                int before = ScoreCounter.Total();
                RescueWalker first = BonusScout(kit, 1, 0);
                pickup.OnEnter(first);
                first.Remove();
                BoardScene.Steps(1);
                Assert.IsFalse(pickup.holding, "free again within a frame");
                RescueWalker next = BonusScout(kit, 1, 0);
                pickup.OnEnter(next);
                Assert.IsTrue(pickup.GetHeld() == next, "the next is caught");
                Assert.AreEqual(2000, ScoreCounter.Total() - before, "and scores again");
            });
        }

        [Test]
        public static void AReleasedPickupGoesAtOnceKeepsItsWalkerThreeSecondsThenRestartsTheClock()
        {
            ArrowKit.Run(kit => {
                LevelClock clock = kit.Clock(null);
                kit.board.Floor(1, 0);
                BonusPickup pickup = Pickup(kit, 1, 0);
                RescueWalker walker = BonusScout(kit, 1, 0);
                pickup.OnEnter(walker);
                clock.clockStopped = true;
                pickup.releaseRequested = true;
                BoardScene.Steps(1);
                Assert.IsTrue(Board.Instance.GetUnit(1, 0) == null, "off the board at once");
                Assert.AreEqual(0, ArrowKit.Copies("Visual").Count, "and off the screen");
                Assert.IsTrue(pickup.released, "released");
                BoardScene.Steps(148);
                Assert.IsTrue(walker.held && pickup != null, "the walker kept for three seconds");
                BoardScene.Steps(3);
                Assert.IsFalse(walker.held, "then let go");
                Assert.IsTrue(pickup == null, "the pickup is destroyed");
                Assert.IsFalse(clock.clockStopped, "the stopped clock runs");
            });
        }

        /// A chain with items of the given names, each with pieces at the given x on row 0 (one list per item).
        private static BonusChain Chain(ArrowKit kit, string[] names, float[][] pieces, bool goalHidden, Goal goal)
        {
            GameObject root = Bank.Asleep(kit.board.scene, "Chain");
            BonusChain chain = root.AddComponent<BonusChain>();
            chain.goal = goal;
            chain.goalHidden = goalHidden;
            for (int i = 0; i < names.Length; i++)
            {
                GameObject item = Bank.Child(kit.board.scene, root, names[i], Vector3.zero);
                item.AddComponent<BonusItem>();
                foreach (float x in pieces[i])
                {
                    GameObject piece = Bank.Square(kit.board.scene, "Piece");
                    piece.transform.parent = item.transform;
                    piece.transform.position = new Vector3(x, 0, 0);
                }
            }
            root.active = true;
            BoardScene.Steps(1);
            return chain;
        }

        private static BonusItem Item(BonusChain chain, string name)
        {
            return chain.transform.Find(name).GetComponent<BonusItem>();
        }

        [Test]
        public static void ItemsComeOutInOrderAndTheChainSoundsAfterTheLast()
        {
            ArrowKit.Run(kit => {
                BonusChain chain = Chain(kit, new[] {"2", "0", "1"}, new[] {new[] {7.0f}, new[] {3.0f}, new[] {5.0f}},
                                         false, null);
                Assert.AreEqual(2, chain.lastIndex, "the last item");
                Assert.AreEqual(3, LevelDirector.Instance.bonusTotal, "three pieces in the level");
                BoardScene.Steps(1);
                Assert.IsTrue(Item(chain, "0").active && !Item(chain, "1").active, "item 0 first");
                Assert.AreEqual(1, ArrowKit.Copies("Model").Count, "with its model");
                kit.board.Floor(3, 0, 5, 0, 7, 0);
                foreach (int x in new[] {3, 5, 7})
                {
                    RescueWalker walker = BonusScout(kit, x, 0);
                    BoardScene.Steps(2);
                    walker.Remove();
                }
                Assert.AreEqual(3, LevelDirector.Instance.bonusCollected, "every piece collected");
                Assert.AreEqual(3, BonusChain.current, "past the last");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.chainComplete), "the chain sounds");
            });
        }

        [Test]
        public static void AGapInTheNumbersStallsTheChainQuietly()
        {
            ArrowKit.Run(kit => {
                BonusChain chain = Chain(kit, new[] {"0", "2"}, new[] {new[] {3.0f}, new[] {5.0f}}, false, null);
                kit.board.Floor(3, 0);
                BonusScout(kit, 3, 0);
                BoardScene.Steps(5);
                Assert.AreEqual(1, BonusChain.current, "item 0 done");
                Assert.IsTrue(BonusChain.pending, "waiting for item 1");
                Assert.IsFalse(Item(chain, "2").active, "item 2 never comes");
                Assert.IsFalse(ArrowKit.PlayedLately(kit.sounds.chainComplete), "no sound");
            });
        }

        [Test]
        public static void AnItemNamedByNoNumberIsReportedAndSkipped()
        {
            ArrowKit.Run(kit => {
                BonusChain chain = Chain(kit, new[] {"0", "one"}, new[] {new[] {3.0f}, new[] {5.0f}}, false, null);
                Assert.AreEqual(1, kit.board.scene.Count("Bonus item \"one\" at Chain/one: its name is no whole " +
                                                         "number; the item is skipped"), "one error naming it");
                Assert.AreEqual(1, chain.items.Count, "left out");
                kit.board.Floor(3, 0);
                BonusScout(kit, 3, 0);
                BoardScene.Steps(3);
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.chainComplete), "the chain goes on without it");
            });
        }

        [Test]
        public static void WithoutItemsTheChainShowsAndRegistersItsGoalUnlessKeptHidden()
        {
            foreach (bool hidden in new[] {false, true})
            {
                ArrowKit.Run(kit => {
                    GameObject holder = Bank.Square(kit.board.scene, "Goal");
                    holder.transform.position = new Vector3(2, 0, 2);
                    Goal goal = holder.AddComponent<Goal>();
                    BoardScene.Steps(1);
                    Chain(kit, new string[0], new float[0][], hidden, goal);
                    Assert.AreEqual(!hidden, Board.Instance.GetUnit(2, 2) == (IUnit)goal, "registered, hidden " + hidden);
                    Assert.AreEqual(!hidden, holder.renderer.enabled, "shown, hidden " + hidden);
                });
            }
        }

        [Test]
        public static void PiecesCountOneAndAThousandEachAndTwoInOneFrameBothCount()
        {
            ArrowKit.Run(kit => {
                BonusChain chain = Chain(kit, new[] {"0"}, new[] {new[] {3.0f, 3.3f, 8.0f}}, false, null);
                Assert.AreEqual(3, LevelDirector.Instance.bonusTotal, "an item of three adds 3");
                int hiddenPieces = 0;
                foreach (Transform piece in Item(chain, "0").transform)
                {
                    Assert.IsFalse(piece.renderer.enabled, "pieces are drawn only by their models");
                    hiddenPieces++;
                }
                Assert.AreEqual(3, hiddenPieces, "three pieces");
                BoardScene.Steps(1);
                int before = ScoreCounter.Total();
                kit.board.Floor(3, 0);
                BonusScout(kit, 3, 0);
                BoardScene.Steps(1);
                Assert.AreEqual(2, LevelDirector.Instance.bonusCollected, "both near pieces in one frame");
                Assert.AreEqual(2000, ScoreCounter.Total() - before, "1000 each");
                Assert.AreEqual(1, Item(chain, "0").pieces.Count, "one left");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.bonusCollect), "the collect sound");
                Assert.AreEqual(2, ArrowKit.Copies("Collected").Count, "an effect each");
            });
        }

        [Test]
        public static void AWalkerWithoutTheRescueTagCollectsNothing()
        {
            ArrowKit.Run(kit => {
                BonusChain chain = Chain(kit, new[] {"0"}, new[] {new[] {3.0f}}, false, null);
                kit.board.Floor(3, 0);
                kit.board.Walker<PlainStepWalker>(3, 0, 90, null);
                BoardScene.Steps(3);
                Assert.AreEqual(0, LevelDirector.Instance.bonusCollected, "nothing collected");
                Assert.AreEqual(1, Item(chain, "0").pieces.Count, "the piece stays");
            });
        }

        [Test]
        public static void ACompletedItemPopsItsGroupMovesTheCameraWorksItsGatesAndOpensItsGoals()
        {
            ArrowKit.Run(kit => {
                GameObject goalHolder = Bank.Asleep(kit.board.scene, "Goal");
                Goal goal = goalHolder.AddComponent<Goal>();
                GameObject chainGoalHolder = Bank.Asleep(kit.board.scene, "Chain goal");
                Goal chainGoal = chainGoalHolder.AddComponent<Goal>();
                Gate opening = kit.board.At("Opening", 6, 0, 0).AddComponent<Gate>();
                Gate closing = kit.board.At("Closing", 7, 0, 0).AddComponent<Gate>();
                BoardIntro group = Bank.Asleep(kit.board.scene, "Group").AddComponent<BoardIntro>();
                CameraRig rig = Bank.Asleep(kit.board.scene, "Rig").AddComponent<CameraRig>();
                CameraRig.instance = rig;
                try
                {
                    GameObject root = Bank.Asleep(kit.board.scene, "Chain");
                    BonusChain chain = root.AddComponent<BonusChain>();
                    chain.goal = chainGoal;
                    GameObject itemHolder = Bank.Child(kit.board.scene, root, "0", Vector3.zero);
                    BonusItem item = itemHolder.AddComponent<BonusItem>();
                    item.group = group;
                    item.goals.Add(goal);
                    item.gatesToOpen.Add(opening);
                    item.gatesToClose.Add(closing);
                    item.zoom = 3.0f;
                    item.panX = 1.5f;
                    item.panY = -2.0f;
                    item.opensChainGoal = true;
                    GameObject piece = Bank.Square(kit.board.scene, "Piece");
                    piece.transform.parent = itemHolder.transform;
                    piece.transform.position = new Vector3(3, 0, 0);
                    goalHolder.active = true;
                    chainGoalHolder.active = true;
                    root.active = true;
                    BoardScene.Steps(2);
                    kit.board.Floor(3, 0);
                    BonusScout(kit, 3, 0);
                    BoardScene.Steps(1);
                    Assert.IsTrue(group.showBoard, "the group pops in");
                    Assert.AreEqual(3.0f, rig.zoomSpeed, "the zoom");
                    Assert.AreEqual("1.5 -2", rig.panX + " " + rig.panZ, "the pan");
                    Assert.IsTrue(opening.openRequested && closing.closeRequested, "the gates are asked");
                    Assert.IsTrue(goal.opened && chainGoal.opened, "both goals open");
                    Assert.AreEqual(1, BonusChain.current, "the next item is due");
                }
                finally
                {
                    CameraRig.instance = null;
                }
            });
        }
    }
}
