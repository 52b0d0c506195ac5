using FenraEngine;

// What the slow walker and the arrow breaker do after each of their steps: the first rescue walker within reach, in
// registration order, is destroyed, unless it is untouchable (falling or held by a piece).
public static class HostileContact
{
    public const float kRadius = 0.45f;
    public const float kFlashHeight = 0.3f;
    public const float kFlashRange = 15.0f;

    /// The rescue walker in reach, or null; destroyed when it may be.
    public static Walker Check(Walker self)
    {
        Walker contact = WalkerRegistry.NearestTagged(self, GameConstants.RescueWalkerTag, kRadius);
        if (contact == null || contact.untouchable)
            return contact;
        self.SetAnimSpeed(0.5f, 4.0f);
        Vector3 at = contact.Position();
        LightFlash.Spawn(new Vector3(at.x, kFlashHeight, at.z), new Color(0.0f, 0.0f, 1.0f), kFlashRange);
        if (PrefabBank.instance != null)
            Effects.Spawn(PrefabBank.instance.catchEffect, at);
        contact.Remove();
        if (SoundBank.instance != null)
        {
            SoundPlayer.Play(SoundBank.instance.walkerSquash);
            SoundPlayer.PlayRandom(SoundBank.instance.hazardHits);
        }
        return contact;
    }

    /// A hostile walker starts to fall: a spin about its own axis, the fall sound and the first share of its points.
    public static void Fall(Walker self, float torque, int points)
    {
        Rigidbody body = self.rigidbody;
        if (body != null)
            body.AddRelativeTorque(new Vector3(torque, 0.0f, 0.0f));
        if (SoundBank.instance != null)
            SoundPlayer.Play(SoundBank.instance.enemyFall);
        ScoreCounter.AddPoints(points, self.Position());
    }
}
