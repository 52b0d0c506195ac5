// Particles that add light: the texture times the particle's vertex colour, weighted by its alpha, added to what
// is there. Both sides, no depth writes, unlit.
Shader "Fenra/Particle Add" {
	Properties {
		_MainTex ("Particle Texture", 2D) = "white" {}
	}
	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			Fog { Mode Off }
			Blend SrcAlpha One
			BindChannels { Bind "vertex", vertex Bind "color", color Bind "texcoord", texcoord }
			SetTexture [_MainTex] { combine texture * primary }
		}
	}
}
