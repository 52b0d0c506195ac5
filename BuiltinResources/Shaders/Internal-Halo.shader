// Halos: the halo's vertex colour added to what is there, weighted by the halo falloff texture's alpha
// ("_HaloFalloff", full at the centre, nothing at the rim). Depth-tested so that geometry in front hides them,
// never written.
Shader "Hidden/Internal-Halo" {
	Properties {
		_HaloFalloff ("Falloff", 2D) = "white" {}
	}
	SubShader {
		Tags { "ForceSupported" = "True" "RenderType" = "Overlay" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			ZTest LEqual
			Fog { Color (0, 0, 0, 0) }
			Blend SrcAlpha One
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "texcoord", texcoord
			}
			SetTexture [_HaloFalloff] { combine primary, texture }
		}
	}
}
