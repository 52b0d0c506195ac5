// Halos: the halo falloff texture ("_HaloFalloff", bright at the centre, nothing at the rim) times the halo's
// vertex colour, added to what is there. Depth-tested so that geometry in front hides them, never written.
Shader "Hidden/Internal-Halo" {
	SubShader {
		Tags { "ForceSupported" = "True" "RenderType" = "Overlay" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			ZTest LEqual
			Fog { Color (0, 0, 0, 0) }
			Blend One One
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "texcoord", texcoord
			}
			SetTexture [_HaloFalloff] { combine primary * texture alpha, primary * texture alpha }
		}
	}
}
