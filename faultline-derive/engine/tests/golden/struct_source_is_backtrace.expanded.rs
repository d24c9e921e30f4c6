#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Both {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.inner.as_dyn_error())
    }
    ::faultline::__private21::provide! {
        fn provide< '_request>(& '_request self, request: &mut ::core::error::Request< '_request>) {
            use ::faultline::__private21::FaultlineProvide as _;
            self.inner.faultline_provide(request);
        }
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Both {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { inner } = self;
        __formatter.write_str("inner")
    }
}

