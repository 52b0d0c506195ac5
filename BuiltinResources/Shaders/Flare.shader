// The shader flare assets are shown with as materials: the flare texture times the vertex colour, added over the
// scene without depth.
Shader "FX/Flare" {
	Properties {
		_MainTex ("Particle Texture", 2D) = "black" {}
	}
	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			ZTest Always
			Fog { Mode Off }
			Blend One One
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "texcoord", texcoord
			}
			SetTexture [_MainTex] { combine texture * primary, texture * primary }
		}
	}
}
